#pragma once

// Draws a decoded receipt as it would come off the roll: the printer's dot width, the text in a
// fixed-width face on the printer's 12 × 24 dot character grid, pictures dot for dot, and each
// block placed by its alignment.

#include "printed_receipt.h"

#include <QImage>

namespace virtualprinter {

// Needs a QGuiApplication for its font.
QImage renderReceipt(const PrintedReceipt &receipt);

} // namespace virtualprinter
