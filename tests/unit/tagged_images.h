#pragma once

// Logos that carry an EXIF orientation tag, made in memory. Qt's writers turn the pixels instead
// of writing the tag, so the tag is put into the encoded file by hand, where cameras and editors
// put it.

#include "receipt_samples.h"

#include <QDataStream>
#include <QtEndian>

#include <botan/hash.h>

// A TIFF structure whose only tag is the orientation (1 to 8 when valid), as a PNG's eXIf chunk
// holds it.
inline QByteArray exifOrientation(
    quint16 orientation, QDataStream::ByteOrder byteOrder = QDataStream::BigEndian)
{
    QByteArray tiff;
    QDataStream out(&tiff, QIODevice::WriteOnly);
    out.setByteOrder(byteOrder);
    out.writeRawData(byteOrder == QDataStream::BigEndian ? "MM" : "II", 2);
    out << quint16(42) << quint32(8) // the first directory follows the header
        << quint16(1) // one entry: orientation, SHORT, 1 value
        << quint16(0x0112) << quint16(3) << quint32(1) << orientation << quint16(0)
        << quint32(0); // no next directory
    return tiff;
}

// A PNG chunk: length, type, data and the CRC-32 of type and data.
inline QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    QByteArray chunk(4, '\0');
    qToBigEndian(quint32(data.size()), chunk.data());
    chunk += type + data;
    const auto crc = Botan::HashFunction::create_or_throw("CRC32")->process(
        reinterpret_cast<const uint8_t *>(chunk.constData() + 4), std::size_t(chunk.size() - 4));
    return chunk + QByteArray(reinterpret_cast<const char *>(crc.data()), qsizetype(crc.size()));
}

// The PNG of `image` with an eXIf chunk holding `tiff` right after the header chunk.
inline QByteArray pngWithExif(const QImage &image, const QByteArray &tiff)
{
    constexpr qsizetype kAfterHeader = 8 + 25; // the signature, then IHDR framed
    return encodedImage(image).insert(kAfterHeader, pngChunk("eXIf", tiff));
}

// The JPEG of `image` with an Exif segment holding `tiff` right after the start marker.
inline QByteArray jpegWithExif(const QImage &image, const QByteArray &tiff)
{
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xff\xe1\0\0", 4);
    qToBigEndian(quint16(payload.size() + 2), segment.data() + 2);
    return encodedImage(image, "JPEG").insert(2, segment + payload);
}
