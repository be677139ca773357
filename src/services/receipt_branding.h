#pragma once

// The tenant's receipt logo. The back office sends it as a data URL in every bootstrap reply;
// it is kept in a file so receipts printed offline still carry it, and the application's own
// wordmark stands in when there is none. The logo receipts print is read and decoded once per
// change, off the interface thread, and the ESC/POS logo cache kept in step with it.

#include "utils/json.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

// The logo in the bootstrap reply claims Base64 but is not.
class LogoFormatError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Writing or deleting the logo file failed; what() names the file.
class LogoStorageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The bytes of a data URL ("data:image/png;base64,iVBOR…"); none without a comma. Throws
// LogoFormatError when it claims Base64 and is not.
std::optional<QByteArray> decodeDataUrl(const QString &dataUrl);

class ReceiptBrandingStore
{
public:
    explicit ReceiptBrandingStore(QString logoFilePath = defaultLogoFilePath());

    // "orvane/company_logo.bin" in the application data folder.
    static QString defaultLogoFilePath();
    // The wordmark shipped with the application, as a Qt resource path.
    static QString defaultLogoResource();

    // Stores tenant.logoDataUrl, or removes the stored logo when the reply carries none (missing,
    // null, blank, no comma, nothing decoded). Throws LogoFormatError for bad Base64, leaving the
    // stored logo as it was, and LogoStorageError when the file cannot be written.
    QCoro::Task<> updateFromBootstrap(Json reply);
    // Throws LogoStorageError when the file exists and cannot be deleted.
    QCoro::Task<> clearCompanyLogo();
    // The stored logo when it is an image, else the default one; cached for printing either way.
    QCoro::Task<QByteArray> resolveLogoBytes();

private:
    // The logo as last resolved, and which change of the file it was resolved for. Shared with a
    // resolve in flight, which must not store an older logo over a newer change.
    struct ResolvedLogo {
        std::optional<QByteArray> bytes;
        quint64 generation = 0;
    };

    void forgetResolvedLogo();

    QString m_logoFilePath;
    std::shared_ptr<ResolvedLogo> m_resolved = std::make_shared<ResolvedLogo>();
};
