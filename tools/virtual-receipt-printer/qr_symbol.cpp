/*
 * Turns bytes into a QR picture with libqrencode, and reads a QR picture back with ZXing. The two
 * directions share only the dot layout of PrintedImage, where a set bit is black. The scan
 * therefore works from the dots alone and knows nothing of the data that was encoded.
 */
#include "qr_symbol.h"

#include <ZXing/ReadBarcode.h>
#include <qrencode.h>

#include <memory>
#include <vector>

namespace virtualprinter {

namespace {

constexpr int kQuietZoneModules = 4;

// libqrencode allocates the symbol, so it has to be released by the library's own function on
// every way out.
struct QrCodeFree {
    void operator()(QRcode *code) const { QRcode_free(code); }
};

QRecLevel toQrencode(QrErrorLevel level)
{
    switch (level) {
    case QrErrorLevel::low:
        return QR_ECLEVEL_L;
    case QrErrorLevel::medium:
        return QR_ECLEVEL_M;
    case QrErrorLevel::quartile:
        return QR_ECLEVEL_Q;
    case QrErrorLevel::high:
        return QR_ECLEVEL_H;
    }
    return QR_ECLEVEL_M;
}

} // namespace

std::optional<PrintedImage> drawQrCode(
    const QByteArray &data, QrErrorLevel level, int moduleDots, Alignment alignment)
{
    if (data.isEmpty())
        return std::nullopt;
    // Version 0 lets the library pick the smallest symbol that holds the data. The length is
    // passed along, so zero bytes inside the data are encoded too.
    const std::unique_ptr<QRcode, QrCodeFree> code(QRcode_encodeData(int(data.size()),
        reinterpret_cast<const unsigned char *>(data.constData()), 0, toQrencode(level)));
    if (!code)
        return std::nullopt;
    // A symbol 21 modules wide becomes 29 with both margins; at 3 dots per module that is 87 dots,
    // stored in 11 bytes, so the picture is 88 dots wide.
    const int modules = code->width + 2 * kQuietZoneModules;
    // Raster rows are whole bytes; the spare dots on the right stay white.
    const int bytesPerRow = (modules * moduleDots + 7) / 8;
    PrintedImage image{bytesPerRow * 8, modules * moduleDots,
        QByteArray(bytesPerRow * modules * moduleDots, '\0'), alignment};
    for (int y = 0; y < image.heightDots; ++y) {
        // Negative in the top margin: at 3 dots per module, y 0 to 11 gives -4 to -1, and y 12
        // gives row 0.
        const int row = y / moduleDots - kQuietZoneModules;
        for (int x = 0; x < modules * moduleDots; ++x) {
            const int column = x / moduleDots - kQuietZoneModules;
            // The range tests come first because they guard the index into the symbol. Only the
            // lowest bit of a module byte is its colour; the others describe its role.
            const bool dark = row >= 0 && row < code->width && column >= 0 && column < code->width
                && (code->data[row * code->width + column] & 1u);
            if (dark)
                image.rows[y * bytesPerRow + x / 8] |= char(0x80 >> (x % 8));
        }
    }
    return image;
}

QString scanQrCode(const PrintedImage &image)
{
    // One byte per dot, as ZXing's Lum format expects. The ImageView only points at this buffer,
    // which has to outlive the read.
    std::vector<uint8_t> luminance(size_t(image.widthDots) * size_t(image.heightDots));
    for (int y = 0; y < image.heightDots; ++y) {
        for (int x = 0; x < image.widthDots; ++x)
            luminance[size_t(y) * image.widthDots + x] = image.dotAt(x, y) ? 0 : 255;
    }
    const ZXing::Result result
        = ZXing::ReadBarcode(ZXing::ImageView(luminance.data(), image.widthDots, image.heightDots,
                                 ZXing::ImageFormat::Lum),
            ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode));
    return result.isValid() ? QString::fromStdString(result.text()) : QString();
}

} // namespace virtualprinter
