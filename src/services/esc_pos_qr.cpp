#include "esc_pos_qr.h"

#include "services/esc_pos_commands.h"

#include <qrencode.h>

#include <algorithm>
#include <memory>

namespace {

constexpr int maxModuleDots = 8;
// 58 mm rolls print 48 mm and 80 mm rolls 72 mm, at 8 dots a millimetre.
constexpr int narrowRollDots = 384;
constexpr int wideRollDots = 576;
constexpr int quietZoneModules = 4; // each side, as scanners expect

struct QrCodeFree {
    void operator()(QRcode *code) const { QRcode_free(code); }
};
using QrCodePtr = std::unique_ptr<QRcode, QrCodeFree>;

// The symbol a printer makes of the data: the smallest version that holds it at level M.
QrCodePtr encode(const QByteArray &data)
{
    if (data.isEmpty())
        return nullptr;
    return QrCodePtr(QRcode_encodeData(int(data.size()),
        reinterpret_cast<const unsigned char *>(data.constData()), 0, QR_ECLEVEL_M));
}

// GS ( k pL pH cn fn parameters, for the QR code (cn 49); pL pH count cn, fn and the parameters.
QByteArray qrFunction(char function, const QByteArray &parameters)
{
    const qsizetype length = parameters.size() + 2;
    QByteArray command = escpos::qrFunction.toByteArray();
    command += char(length & 0xff);
    command += char(length >> 8);
    command += escpos::qrSymbol;
    command += function;
    return command + parameters;
}

} // namespace

QByteArray escPosQrCode(const QByteArray &data, int paperWidthMm)
{
    const QrCodePtr code = encode(data);
    if (!code)
        return {};
    const int dots = paperWidthMm < 80 ? narrowRollDots : wideRollDots;
    const int moduleDots
        = std::clamp(dots / (code->width + 2 * quietZoneModules), 1, maxModuleDots);
    return qrFunction(escpos::qrModel, QByteArray("\x32\x00", 2))
        + qrFunction(escpos::qrModuleSize, QByteArray(1, char(moduleDots)))
        + qrFunction(escpos::qrErrorLevel, QByteArray(1, escpos::qrErrorLevelM))
        + qrFunction(escpos::qrStore, escpos::qrStoreSymbol.toByteArray() + data)
        + qrFunction(escpos::qrPrint, escpos::qrStoreSymbol.toByteArray());
}
