#pragma once

// The QR codes a printer draws from GS ( k, and a scanner's reading of them: the virtual printer
// draws each code the way a printer would, then reads the dots back, so what it reports is what
// a customer's receipt would scan as.

#include "printed_receipt.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace virtualprinter {

enum class QrErrorLevel { low, medium, quartile, high };

// The symbol of `data` with a quiet zone of four modules, each module `moduleDots` square; none
// when the data does not fit a QR code.
std::optional<PrintedImage> drawQrCode(
    const QByteArray &data, QrErrorLevel level, int moduleDots, Alignment alignment);

// What a scanner reads from the picture; empty when it finds no QR code.
QString scanQrCode(const PrintedImage &image);

} // namespace virtualprinter
