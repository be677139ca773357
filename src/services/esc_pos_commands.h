#pragma once

// The ESC/POS commands the terminal sends, each written once: the receipt stream, the logo's
// raster and the settings preview that reads the raster back all take their bytes from here.

#include <QByteArrayView>

namespace escpos {

// ESC @: back to the printer's power-on modes, whatever the last job left set.
inline constexpr QByteArrayView initialise("\x1b\x40", 2);
// ESC a n: the alignment of the lines that follow.
inline constexpr QByteArrayView alignLeft("\x1b\x61\x00", 3);
inline constexpr QByteArrayView alignCentre("\x1b\x61\x01", 3);
// LF: prints the line and feeds the paper on by one.
inline constexpr char lineFeed = '\x0a';
// GS V 0: a full cut.
inline constexpr QByteArrayView cut("\x1d\x56\x00", 3);
// GS v 0 at normal density. The width in bytes and the height in rows follow, each two bytes
// low byte first, then the rows, the leftmost dot of each byte in its high bit.
inline constexpr QByteArrayView rasterImage("\x1d\x76\x30\x00", 4);
inline constexpr qsizetype rasterHeaderSize = rasterImage.size() + 4;
// ESC p m t1 t2: a pulse on the drawer port, pin 2 (m = 0) or pin 5 (m = 1), on for t1 and off
// for t2 in 2 ms units. 50 ms on and 500 ms off is what common drawer solenoids expect.
inline constexpr QByteArrayView drawerPulse("\x1b\x70", 2);
inline constexpr char drawerPulseOn = 25;
inline constexpr char drawerPulseOff = char(250);

// GS ( k pL pH cn fn …: the two-dimensional code functions; cn 49 is the QR code. Model 2 (fn 65),
// module size in dots (fn 67), error level (fn 69, 49 = M, 15% of the symbol may be lost),
// store the data (fn 80) and print it (fn 81), both for symbol 48.
inline constexpr QByteArrayView qrFunction("\x1d\x28\x6b", 3);
inline constexpr char qrSymbol = 49;
inline constexpr char qrModel = 65;
inline constexpr char qrModuleSize = 67;
inline constexpr char qrErrorLevel = 69;
inline constexpr char qrErrorLevelM = 49;
inline constexpr char qrStore = 80;
inline constexpr char qrPrint = 81;
inline constexpr QByteArrayView qrStoreSymbol("\x30", 1);

} // namespace escpos
