#include "receipt_branding.h"

#include "services/esc_pos_image.h"
#include "utils/storage_failure.h"
#include "utils/whole_file.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <optional>

using namespace Qt::StringLiterals;

// The media type plays no part: whatever the bytes are, the image decoder decides later.
std::optional<QByteArray> decodeDataUrl(const QString &dataUrl)
{
    const qsizetype comma = dataUrl.indexOf(u',');
    if (comma < 0)
        return std::nullopt;
    const QString header = dataUrl.left(comma).toLower();
    const QByteArray payload = dataUrl.mid(comma + 1).toUtf8();
    if (!header.contains(u";base64"_s))
        return QUrl::fromPercentEncoding(payload).toUtf8();
    auto decoded = QByteArray::fromBase64Encoding(payload, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw LogoFormatError("The company logo sent by the back office is not valid Base64.");
    return std::move(*decoded);
}

namespace {

std::optional<QString> logoDataUrl(const Json &reply)
{
    if (!reply.is_object())
        return std::nullopt;
    const auto tenant = reply.find("tenant");
    if (tenant == reply.end() || !tenant->is_object())
        return std::nullopt;
    const auto url = tenant->find("logoDataUrl");
    if (url == tenant->end() || !url->is_string())
        return std::nullopt;
    return QString::fromStdString(url->get<std::string>());
}

QByteArray readWhole(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The stored logo when it is an image, else the default one, with both paper widths' rasters
// cached. Whether the file is an image is read from its raster, so it is decoded once: a large
// logo takes long, so this runs on a worker thread.
QByteArray readPrintableLogo(const QString &logoFilePath)
{
    QByteArray bytes = readWhole(logoFilePath);
    EscPosImageEncoder::warmCache(bytes);
    if (EscPosImageEncoder::encode(bytes, 80).isEmpty()) {
        // A damaged or foreign file is left in place (the next bootstrap replaces it) and the
        // default logo prints meanwhile.
        bytes = readWhole(ReceiptBrandingStore::defaultLogoResource());
        EscPosImageEncoder::warmCache(bytes);
    }
    return bytes;
}

} // namespace

ReceiptBrandingStore::ReceiptBrandingStore(QString logoFilePath)
    : m_logoFilePath(std::move(logoFilePath))
{
}

QString ReceiptBrandingStore::defaultLogoFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
        + u"/orvane/company_logo.bin"_s;
}

QString ReceiptBrandingStore::defaultLogoResource()
{
    return u":/assets/branding/orvane-retail-light-long.png"_s;
}

// The file is small and local: writing it blocking is quicker than a thread hop.
QCoro::Task<> ReceiptBrandingStore::updateFromBootstrap(Json reply)
{
    const std::optional<QString> url = logoDataUrl(reply);
    const std::optional<QByteArray> bytes
        = url && !url->trimmed().isEmpty() ? decodeDataUrl(*url) : std::nullopt;
    if (!bytes || bytes->isEmpty()) {
        co_await clearCompanyLogo();
        co_return;
    }
    QDir().mkpath(QFileInfo(m_logoFilePath).absolutePath());
    // Written beside the old file and renamed over it, so a crash never leaves half a logo.
    QSaveFile file(m_logoFilePath);
    const bool saved = file.open(QIODevice::WriteOnly) && writeAndCommit(file, *bytes);
    if (!saved) {
        throwIfDiskFull(m_logoFilePath, bytes->size());
        throw LogoStorageError(
            u"Could not save the company logo to %1: %2"_s.arg(m_logoFilePath, file.errorString())
                .toStdString());
    }
    forgetResolvedLogo();
    co_await resolveLogoBytes(); // so that the next receipt finds it ready
}

QCoro::Task<> ReceiptBrandingStore::clearCompanyLogo()
{
    forgetResolvedLogo();
    QFile file(m_logoFilePath);
    if (file.exists() && !file.remove())
        throw LogoStorageError(
            u"Could not delete the company logo %1: %2"_s.arg(m_logoFilePath, file.errorString())
                .toStdString());
    co_return;
}

QCoro::Task<QByteArray> ReceiptBrandingStore::resolveLogoBytes()
{
    const std::shared_ptr<ResolvedLogo> resolved = m_resolved;
    if (resolved->bytes)
        co_return *resolved->bytes;
    const quint64 generation = resolved->generation;
    QByteArray bytes = co_await QtConcurrent::run(&readPrintableLogo, m_logoFilePath);
    // A logo that changed meanwhile is resolved afresh by the next call.
    if (resolved->generation == generation)
        resolved->bytes = bytes;
    co_return bytes;
}

void ReceiptBrandingStore::forgetResolvedLogo()
{
    ++m_resolved->generation;
    m_resolved->bytes.reset();
    EscPosImageEncoder::clearCache();
}
