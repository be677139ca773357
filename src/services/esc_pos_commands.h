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

} // namespace escpos
