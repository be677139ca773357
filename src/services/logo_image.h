#pragma once

// Reads a receipt logo into a picture, whatever its format, size and orientation.

#include <QByteArray>
#include <QImage>

// Decodes any format Qt's image reader recognises from the data itself, turned upright when it
// carries an orientation tag. A logo of more than a megapixel comes out shrunk to one, proportions
// kept: a JPEG or colour PNG shrinks while it decodes, so even a photo of 100 megapixels needs a
// few MiB. A null image when the bytes are no image.
QImage decodeLogoImage(const QByteArray &bytes);
