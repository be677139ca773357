#include "png_exif.h"

#include <QByteArray>
#include <QtEndian>

#include <libexif/exif-data.h>

#include <iterator>
#include <memory>
#include <optional>

namespace {

constexpr QByteArrayView kPngSignature("\x89PNG\r\n\x1a\n", 8);
constexpr qsizetype kChunkFraming = 12; // length, type, then the CRC after the data

// The data of the eXIf chunk. The bytes come from outside: every length is checked against what
// is left before it is used, and each step moves forward by at least a chunk's framing.
std::optional<QByteArrayView> exifChunk(QByteArrayView png)
{
    if (!png.startsWith(kPngSignature))
        return std::nullopt;
    qsizetype at = kPngSignature.size();
    while (png.size() - at >= kChunkFraming) {
        const quint32 length = qFromBigEndian<quint32>(png.data() + at);
        if (length > quint64(png.size() - at - kChunkFraming))
            return std::nullopt;
        const QByteArrayView type = png.sliced(at + 4, 4);
        if (type == "eXIf")
            return png.sliced(at + 8, length);
        if (type == "IEND")
            return std::nullopt;
        at += kChunkFraming + length;
    }
    return std::nullopt;
}

// EXIF orientations 1 to 8 as the turn that undoes each; index 0 is no orientation.
constexpr QImageIOHandler::Transformations kUprightTurns[] = {
    QImageIOHandler::TransformationNone,
    QImageIOHandler::TransformationNone,
    QImageIOHandler::TransformationMirror,
    QImageIOHandler::TransformationRotate180,
    QImageIOHandler::TransformationFlip,
    QImageIOHandler::TransformationFlipAndRotate90,
    QImageIOHandler::TransformationRotate90,
    QImageIOHandler::TransformationMirrorAndRotate90,
    QImageIOHandler::TransformationRotate270,
};

struct ExifDataUnref {
    void operator()(ExifData *data) const { exif_data_unref(data); }
};

} // namespace

QImageIOHandler::Transformations pngExifOrientation(QByteArrayView png)
{
    const std::optional<QByteArrayView> chunk = exifChunk(png);
    if (!chunk)
        return QImageIOHandler::TransformationNone;
    // The chunk holds the TIFF structure alone; libexif expects it after an Exif header, as in a
    // JPEG's APP1 segment.
    const QByteArray exif = QByteArray("Exif\0\0", 6) + chunk->toByteArray();
    const std::unique_ptr<ExifData, ExifDataUnref> data(exif_data_new());
    if (!data)
        return QImageIOHandler::TransformationNone;
    // Read the tags as written: the default would add missing mandatory tags with made-up values.
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(
        data.get(), reinterpret_cast<const unsigned char *>(exif.constData()), uint(exif.size()));
    const ExifEntry *entry = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    if (!entry || entry->format != EXIF_FORMAT_SHORT || entry->components < 1 || entry->size < 2)
        return QImageIOHandler::TransformationNone;
    const ExifShort orientation = exif_get_short(entry->data, exif_data_get_byte_order(data.get()));
    return orientation < std::size(kUprightTurns) ? kUprightTurns[orientation]
                                                  : QImageIOHandler::TransformationNone;
}
