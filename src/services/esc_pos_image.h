#pragma once

// Turns a logo image into ESC/POS raster commands sized for the paper, and remembers the result
// for the life of the process: a receipt then costs one digest and a lookup, not a decode. The
// raster also reads back into a picture, for previews of what will print.

#include <QByteArray>
#include <QImage>

class EscPosImageEncoder
{
public:
    EscPosImageEncoder() = delete;

    // The logo block for this paper width (millimetres): centred raster strips, then a feed and
    // left alignment. Empty, and not cached, when the bytes are no image.
    static QByteArray encode(const QByteArray &logoBytes, int paperWidthMm);
    // Reads a block that encode made back into what the printer prints: black dots on white,
    // one pixel per dot, each row as wide as its whole bytes. A null image when there is no
    // raster in it.
    static QImage decode(const QByteArray &block);
    // Encodes for both paper widths so that printing finds the blocks ready, decoding the logo
    // once for both.
    static void warmCache(const QByteArray &logoBytes);
    static void clearCache();
};
