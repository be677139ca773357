#pragma once

// Reads what one connection sent to the virtual printer: the ESC/POS commands the terminal emits,
// nothing more, so that anything else it starts sending shows up as an error instead of a guess.

#include "printed_receipt.h"

#include <QByteArray>
#include <QString>

#include <variant>
#include <vector>

namespace virtualprinter {

struct RejectedReceipt {
    QString reason;
};

using DecodedReceipt = std::variant<PrintedReceipt, RejectedReceipt>;

// Every receipt of the stream in order, each running from the initialise command (ESC @) to a
// cut (GS V). A receipt missing either is rejected. An unknown, malformed or truncated command
// rejects the receipt it is in and ends the decoding: the rest of the stream cannot be read.
std::vector<DecodedReceipt> decodeEscPosStream(const QByteArray &stream);

} // namespace virtualprinter
