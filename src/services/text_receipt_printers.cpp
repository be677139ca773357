/*
 * Sends a receipt as formatted text to a folder or to standard error, or drops it. For files,
 * receiptsFolder settles and makes the folder, then writeReceiptFile writes the text and the logo.
 * No printReceipt here awaits anything, so the writing blocks the calling thread.
 */
#include "text_receipt_printers.h"

#include "services/receipt_formatter.h"
#include "utils/storage_failure.h"
#include "utils/whole_file.h"

#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>

#include <cstdio>

using namespace Qt::StringLiterals;

QString receiptsFolder(const QString &configuredFolder)
{
    QString folder = configuredFolder.trimmed();
    if (folder.isEmpty()) {
        folder = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                     .filePath(u"OrvaneReceipts"_s);
    }
    if (!QDir().mkpath(folder)) {
        // Runs before the general error so that a full disk can be reported as such.
        throwIfDiskFull(folder);
        throw ReceiptFileError(u"Could not create the folder %1."_s.arg(folder).toStdString());
    }
    return folder;
}

void writeReceiptFile(const QString &path, const QByteArray &contents)
{
    // QSaveFile replaces the target only on commit, so a failed write leaves an earlier receipt of
    // that name as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !writeAndCommit(file, contents)) {
        throwIfDiskFull(path, contents.size());
        throw ReceiptFileError(
            u"Could not write %1: %2"_s.arg(path, file.errorString()).toStdString());
    }
}

void writeToConsole(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // Written by length, and no newline is added.
    std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), stderr);
    std::fflush(stderr);
}

FileReceiptPrinter::FileReceiptPrinter(QString folder, int paperWidthMm)
    : m_folder(std::move(folder))
    , m_paperWidthMm(paperWidthMm)
{
}

QCoro::Task<> FileReceiptPrinter::printReceipt(ReceiptData receipt)
{
    const QDir folder(receiptsFolder(m_folder));
    const QString baseName
        = u"receipt_%1_%2"_s.arg(receipt.saleId).arg(receipt.createdAt.toMSecsSinceEpoch());
    // The text goes first: if the logo then fails, the task throws but the text file is already in
    // place.
    writeReceiptFile(folder.filePath(baseName + u".txt"_s),
        ReceiptFormatter::formatText(receipt, m_paperWidthMm).toUtf8());
    // The logo keeps its own format whatever the extension says.
    if (!receipt.logoBytes.isEmpty())
        writeReceiptFile(folder.filePath(baseName + u".png"_s), receipt.logoBytes);
    co_return;
}

ConsoleReceiptPrinter::ConsoleReceiptPrinter(int paperWidthMm)
    : m_paperWidthMm(paperWidthMm)
{
}

QCoro::Task<> ConsoleReceiptPrinter::printReceipt(ReceiptData receipt)
{
    writeToConsole(ReceiptFormatter::formatText(receipt, m_paperWidthMm));
    co_return;
}

QCoro::Task<> NoOpReceiptPrinter::printReceipt(ReceiptData)
{
    co_return;
}
