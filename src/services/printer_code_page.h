#pragma once

// The character sets a thermal printer prints its text in. Many printers know no UTF-8, only
// single-byte code pages chosen with ESC t; the terminal then sends each character as its byte
// in the page, and a "?" for one the page lacks.

#include "services/pos_settings.h"

#include <QByteArray>
#include <QString>

// ESC t n choosing the page, to follow the initialise command; empty for UTF-8, which the
// printer takes as it is.
QByteArray selectCharacterSet(PrinterCharacterSet set);

// The bytes of `text` in the set.
QByteArray encodeForPrinter(const QString &text, PrinterCharacterSet set);

// What the printer prints for those bytes: the preview's round trip.
QString decodeFromPrinter(const QByteArray &bytes, PrinterCharacterSet set);
