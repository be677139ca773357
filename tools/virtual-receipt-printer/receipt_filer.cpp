/*
 * Decodes the bytes of one job into receipts, writes the files of each accepted one and reports
 * every receipt by number. A rejected receipt or a failed write is reported and remembered, but
 * the loop goes on to the next receipt. File names join the time of the job with a counter that
 * lives as long as the filer, so numbering continues from job to job.
 */
#include "receipt_filer.h"

#include "escpos_stream_decoder.h"
#include "receipt_renderer.h"

#include <QDateTime>
#include <QImageWriter>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace virtualprinter;

// Standard output is buffered in blocks when it goes to a pipe, so without the flush a line could
// sit there until much later.
void writeLine(std::FILE *stream, const QString &line)
{
    std::fputs(qPrintable(line + u'\n'), stream);
    std::fflush(stream);
}

namespace {

// A job that only opened the cash drawer has nothing to picture.
bool printedNothing(const PrintedReceipt &receipt)
{
    return receipt.blocks.empty();
}

// Writes the picture and the text side by side, the drawer pulses after the text; returns what
// went wrong, or nothing.
QString writeReceiptFiles(const QString &basePath, const PrintedReceipt &receipt)
{
    QImageWriter picture(basePath + u".png"_s, "png");
    if (!printedNothing(receipt) && !picture.write(renderReceipt(receipt)))
        return picture.fileName() + u": "_s + picture.errorString();
    QString written = receipt.text();
    for (const QString &line : receipt.codeLines() + receipt.drawerLines())
        written += line + u'\n';
    // QSaveFile writes to a temporary file and only commit() puts it under the final name, so a
    // failed write does not leave half a text there.
    QSaveFile text(basePath + u".txt"_s);
    if (!text.open(QIODevice::WriteOnly) || text.write(written.toUtf8()) < 0 || !text.commit())
        return text.fileName() + u": "_s + text.errorString();
    return {};
}

// Three short lines and one picture give "58 mm, 3 lines, logo 384x96"; a receipt with only drawer
// pulses gives its pulse lines joined by semicolons.
QString summary(const PrintedReceipt &receipt)
{
    if (printedNothing(receipt))
        return receipt.drawerLines().join(u"; "_s);
    QStringList sizes;
    for (const QSize &size : receipt.imageSizes())
        sizes << u"%1x%2"_s.arg(size.width()).arg(size.height());
    return u"%1 mm, %2 lines, %3"_s.arg(receipt.paperWidthMm())
        .arg(receipt.textLines().size())
        .arg(sizes.isEmpty() ? u"no logo"_s : u"logo "_s + sizes.join(u", "_s));
}

} // namespace

ReceiptFiler::ReceiptFiler(QDir outputDir)
    : m_outputDir(std::move(outputDir))
{
}

// A job that decodes to no receipts at all returns true and reports nothing.
bool ReceiptFiler::file(const QByteArray &job)
{
    bool allPrinted = true;
    const QString stamp = QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss-zzz"_s);
    for (const DecodedReceipt &decoded : decodeEscPosStream(job)) {
        // Rejected receipts use up a number as well, so the numbers in the file names can have
        // gaps.
        const int number = ++m_receiptCount;
        QString failure;
        if (const auto *rejected = std::get_if<RejectedReceipt>(&decoded)) {
            failure = u"rejected: "_s + rejected->reason;
        } else {
            const auto &receipt = std::get<PrintedReceipt>(decoded);
            // The number is padded to four digits, so 7 becomes 0007. The extension is left off
            // because the picture and the text share this base.
            const QString basePath = m_outputDir.absoluteFilePath(
                u"receipt-%1-%2"_s.arg(stamp).arg(number, 4, 10, QChar(u'0')));
            failure = writeReceiptFiles(basePath, receipt);
            if (failure.isEmpty()) {
                // The last three values are filled in by one arg() call, so a percent sign in the
                // folder name is not taken for a placeholder.
                writeLine(stdout,
                    u"Receipt %1: %2 -> %3.%4"_s.arg(number).arg(
                        summary(receipt), basePath, printedNothing(receipt) ? u"txt"_s : u"png"_s));
                continue;
            }
            failure = u"could not be written: "_s + failure;
        }
        // Reached by rejected receipts and failed writes alike, since a filed receipt has already
        // moved on to the next one.
        allPrinted = false;
        writeLine(stdout, u"Receipt %1: %2"_s.arg(number).arg(failure));
        writeLine(stderr, u"virtual-receipt-printer: receipt %1 %2"_s.arg(number).arg(failure));
    }
    return allPrinted;
}
