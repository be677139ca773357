#pragma once

// Turns a logo image into ESC/POS raster commands sized for the paper, and remembers the result
// for the life of the process: a receipt then costs one digest and a lookup, not a decode. The
// raster also reads back into a picture, for previews of what will print.

#include <QByteArray>
#include <QImage>

// Decodes any format Qt's image reader recognises from the data itself, turned upright when it
// carries an orientation tag. A null image when the bytes are no image.
QImage decodeLogoImage(const QByteArray &bytes);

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
    // Encodes for both paper widths so that printing finds the blocks ready.
    static void warmCache(const QByteArray &logoBytes);
    static void clearCache();
};
