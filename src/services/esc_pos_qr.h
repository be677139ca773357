#pragma once

// QR codes on receipts. A thermal printer draws the symbol itself from the GS ( k functions,
// given the data, the model, the error level and the size of a module; the terminal picks the
// size so that the symbol fits the roll.

#include <QByteArray>

// Prints `data` as a QR code of model 2 at error level M at the alignment in force, its modules
// as large as fit the roll with the quiet zone (8 dots at most). Empty when the data is too
// long for a QR code.
QByteArray escPosQrCode(const QByteArray &data, int paperWidthMm);
