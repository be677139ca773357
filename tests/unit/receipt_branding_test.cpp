/*
 * Feeds bootstrap replies with a logo data URL to a ReceiptBrandingStore and checks what follows
 * in the logo file on disk, in the bytes resolved for printing and in the print cache of
 * EscPosImageEncoder. Tests usually store a logo first, then change or clear it and compare all or
 * some of these. The file and the store belong to one test, but the print cache is static and
 * shared, so it is emptied before each test.
 */
#include "services/esc_pos_image.h"
#include "services/logo_image.h"
#include "services/receipt_branding.h"

#include "receipt_samples.h"
#include "settle.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

class ReceiptBrandingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        EscPosImageEncoder::clearCache();
    }

    // The folders data/orvane are not created here, so a stored logo also shows that the store
    // makes its missing parent folders.
    QString logoPath() const { return m_dir.filePath(u"data/orvane/company_logo.bin"_s); }

    // A missing file and an empty one both give an empty array, so tests of removal ask
    // QFile::exists instead.
    QByteArray storedBytes() const
    {
        QFile file(logoPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void storeLogo(const QString &dataUrl)
    {
        await(m_store.updateFromBootstrap({{"tenant", {{"logoDataUrl", toStd(dataUrl)}}}}));
    }

    static QByteArray defaultLogo()
    {
        QFile file(ReceiptBrandingStore::defaultLogoResource());
        // ASSERT_TRUE needs a function returning void, so a failed open is only recorded here and
        // the read goes on.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    // Must stay above m_store, whose initialiser calls logoPath() and so needs a constructed
    // directory.
    QTemporaryDir m_dir;
    ReceiptBrandingStore m_store{logoPath()};
    const QByteArray m_png = encodedImage(plainImage(600, 150));
};

TEST_F(ReceiptBrandingTest, DefaultLogoIsAWideImageInTheResources)
{
    const QImage image = decodeLogoImage(defaultLogo());
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(image.width(), 3 * image.height());
    EXPECT_EQ(await(m_store.resolveLogoBytes()), defaultLogo());
}

TEST_F(ReceiptBrandingTest, Base64LogoIsStoredAndPrinted)
{
    // The base64 marker counts in either case. Taken as plain text, the second header would store
    // the base64 characters themselves instead of the image.
    for (const QString &header : {u"data:image/png;base64"_s, u"DATA:IMAGE/PNG;BASE64"_s}) {
        SCOPED_TRACE(header.toStdString());
        storeLogo(header + u',' + QString::fromLatin1(m_png.toBase64()));
        EXPECT_EQ(storedBytes(), m_png);
        EXPECT_EQ(await(m_store.resolveLogoBytes()), m_png);
    }
}

// Receipts do not read the file each time: what was resolved stands until the logo changes.
TEST_F(ReceiptBrandingTest, TheLogoIsReadOncePerChange)
{
    storeLogo(u"data:image/png;base64,"_s + QString::fromLatin1(m_png.toBase64()));
    const QByteArray other = encodedImage(plainImage(300, 100));
    QFile file(logoPath());
    // Written behind the store's back, so the old bytes resolved below can only come from memory.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(other) == other.size());
    file.close();
    EXPECT_EQ(await(m_store.resolveLogoBytes()), m_png);

    storeLogo(u"data:image/png;base64,"_s + QString::fromLatin1(other.toBase64()));
    EXPECT_EQ(await(m_store.resolveLogoBytes()), other);
    await(m_store.clearCompanyLogo());
    EXPECT_EQ(await(m_store.resolveLogoBytes()), defaultLogo());
}

// A phone photo beyond Qt's default decode limit is still the tenant's logo, and prints.
TEST_F(ReceiptBrandingTest, LargeLogoIsPrintedInsteadOfTheDefault)
{
    const QByteArray photo = encodedImage(largeLogo());
    storeLogo(u"data:image/png;base64,"_s + QString::fromLatin1(photo.toBase64()));
    EXPECT_EQ(await(m_store.resolveLogoBytes()), photo);
    // Square, so 80 dots high and wide on 80 mm paper.
    EXPECT_EQ(
        EscPosImageEncoder::decode(EscPosImageEncoder::encode(photo, 80)).size(), QSize(80, 80));
}

TEST_F(ReceiptBrandingTest, StoringALogoRefillsThePrintCache)
{
    // Holding this array keeps its buffer alive, so a newly encoded block cannot land at the same
    // address and the pointer comparison below is reliable.
    const QByteArray stale = EscPosImageEncoder::encode(m_png, 80);
    storeLogo(u"data:image/png;base64,"_s + QString::fromLatin1(m_png.toBase64()));
    // Cleared and filled again: a fresh block for both widths is ready.
    EXPECT_NE(EscPosImageEncoder::encode(m_png, 80).constData(), stale.constData());
    const QByteArray warm58 = EscPosImageEncoder::encode(m_png, 58);
    EXPECT_EQ(EscPosImageEncoder::encode(m_png, 58).constData(), warm58.constData());
}

TEST_F(ReceiptBrandingTest, RepliesWithoutALogoRemoveTheStoredOne)
{
    // Each of these counts as having no logo, not as an error: the update completes, the file goes
    // and the default returns.
    const std::vector<std::pair<const char *, Json>> replies{
        {"null", Json{{"tenant", {{"logoDataUrl", nullptr}}}}},
        {"missing key", Json{{"tenant", Json::object()}}},
        {"no tenant", Json::object()},
        {"blank", Json{{"tenant", {{"logoDataUrl", "  \t "}}}}},
        {"no comma", Json{{"tenant", {{"logoDataUrl", "data:image/png;base64"}}}}},
        {"nothing after the comma", Json{{"tenant", {{"logoDataUrl", "data:image/png;base64,"}}}}},
    };
    for (const auto &[name, reply] : replies) {
        SCOPED_TRACE(name);
        // Stored anew on each pass because the pass before deleted it; the check for the file then
        // proves there was something to remove.
        storeLogo(u"data:image/png;base64,"_s + QString::fromLatin1(m_png.toBase64()));
        ASSERT_TRUE(QFile::exists(logoPath()));
        await(m_store.updateFromBootstrap(reply));
        EXPECT_FALSE(QFile::exists(logoPath()));
        EXPECT_EQ(await(m_store.resolveLogoBytes()), defaultLogo());
    }
}

TEST_F(ReceiptBrandingTest, PercentEncodedTextIsStoredButPrintsTheDefault)
{
    // Without the base64 marker the payload is percent-decoded: %C3%A9 becomes the two UTF-8 bytes
    // of é and %20 a space.
    storeLogo(u"data:text/plain,caf%C3%A9%20au%20lait"_s);
    EXPECT_EQ(storedBytes(), u"caf\u00e9 au lait"_s.toUtf8());
    EXPECT_EQ(await(m_store.resolveLogoBytes()), defaultLogo());
    EXPECT_TRUE(QFile::exists(logoPath())) << "a stored file that is no image is kept";
}

TEST_F(ReceiptBrandingTest, InvalidBase64FailsAndKeepsThePreviousLogo)
{
    storeLogo(u"data:image/png;base64,"_s + QString::fromLatin1(m_png.toBase64()));
    // The characters * and ! lie outside the base64 alphabet, and Qt's default decoding would skip
    // them silently. The update has to reject them, and settle hands the exception back as a value
    // so the file can be checked afterwards.
    const auto outcome = settle(m_store.updateFromBootstrap(
        {{"tenant", {{"logoDataUrl", "data:image/png;base64,iVBOR*w0K!!"}}}}));
    ASSERT_TRUE(outcome.error);
    EXPECT_THROW(std::rethrow_exception(outcome.error), LogoFormatError);
    EXPECT_EQ(storedBytes(), m_png);
}

TEST_F(ReceiptBrandingTest, ClearingRemovesTheFileAndEmptiesTheCache)
{
    storeLogo(u"data:image/png;base64,"_s + QString::fromLatin1(m_png.toBase64()));
    const QByteArray cached = EscPosImageEncoder::encode(m_png, 80);
    await(m_store.clearCompanyLogo());
    EXPECT_FALSE(QFile::exists(logoPath()));
    EXPECT_NE(EscPosImageEncoder::encode(m_png, 80).constData(), cached.constData());
    await(m_store.clearCompanyLogo()); // nothing left to delete is fine
}

TEST_F(ReceiptBrandingTest, WriteFailureReachesTheCaller)
{
    // A file where the folder should be.
    QFile blocker(m_dir.filePath(u"blocked"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ReceiptBrandingStore store(m_dir.filePath(u"blocked/orvane/company_logo.bin"_s));
    // The payload is a valid image, so the error comes from storing it and not from its format.
    const auto outcome = settle(store.updateFromBootstrap({{"tenant",
        {{"logoDataUrl", "data:image/png;base64," + m_png.toBase64().toStdString()}}}}));
    ASSERT_TRUE(outcome.error);
    EXPECT_THROW(std::rethrow_exception(outcome.error), LogoStorageError);
}

} // namespace
