#pragma once

// Outputs without a printer: receipts as text files in a folder, on the debug console, or
// nowhere at all.

#include "services/receipt_printer.h"

#include <QByteArray>
#include <QString>

#include <stdexcept>

// A receipts folder or file could not be made or written; what() names it.
class ReceiptFileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The configured folder (trimmed), or "OrvaneReceipts" in the user's documents folder when it is
// blank; made with any missing parents.
QString receiptsFolder(const QString &configuredFolder);
// Replaces the file's contents as a whole.
void writeReceiptFile(const QString &path, const QByteArray &contents);
// The debug console: standard error.
void writeToConsole(const QString &text);

// receipt_<sale id>_<milliseconds since 1970>.txt, and the logo beside it as .png when there is
// one; printing the same receipt again overwrites both.
class FileReceiptPrinter : public ReceiptPrinter
{
public:
    FileReceiptPrinter(QString folder, int paperWidthMm);

    QCoro::Task<> printReceipt(ReceiptData receipt) override;

private:
    QString m_folder;
    int m_paperWidthMm;
};

class ConsoleReceiptPrinter : public ReceiptPrinter
{
public:
    explicit ConsoleReceiptPrinter(int paperWidthMm);

    QCoro::Task<> printReceipt(ReceiptData receipt) override;

private:
    int m_paperWidthMm;
};

class NoOpReceiptPrinter : public ReceiptPrinter
{
public:
    QCoro::Task<> printReceipt(ReceiptData receipt) override;
};
