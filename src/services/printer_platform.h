#pragma once

// The machine's own print system: raw jobs for USB thermal printers, the installed printers for
// the settings screen, and office printers for the PDF receipt. Windows goes through its spooler,
// Linux and macOS through CUPS; the functions under `platform` are what each system's file
// provides, the rest is shared.

#include "services/receipt_pdf_page.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// An installed printer as the office-printer output chooses among them.
struct SystemPrinter {
    QString name;
    QString address; // the queue's device URI on CUPS; the name on Windows
    bool isDefault = false;

    bool operator==(const SystemPrinter &) const = default;
};

// Sends the bytes unchanged as one raw job to the named queue. "Select the Windows printer for
// this device." for a blank name (the default printer is never used for raw output); a job the
// print system refuses is a PrinterConnectionException naming the printer.
QCoro::Task<> sendRawEscPosToSystemPrinter(QByteArray bytes, QString printerName);

// Installed printer names in the system's order: the spooler's list, or when that fails or is
// empty, Qt's list of printers without the unnamed ones.
QStringList listSystemPrinters();
QStringList spoolerOrFallbackPrinterNames(
    const std::function<QStringList()> &spooler, const std::function<QStringList()> &fallback);

// The printers an office-printer receipt can go to.
QList<SystemPrinter> systemPrintersForDocuments();

// The printer a receipt goes to for the configured name (trimmed): the first whose name or address
// equals it, else one addressed by that name alone; for a blank name the default printer, else the
// first. `printers` is not empty.
SystemPrinter chooseSystemPrinter(
    const QList<SystemPrinter> &printers, const QString &configuredName);

// Prints the page as one job named "Document", without a dialog. A job the print system refuses is
// a PrinterConnectionException naming the printer.
QCoro::Task<> printDocumentToSystemPrinter(SystemPrinter printer, ReceiptPdfPage page);

namespace platform {

// Each may block on the print system; the shared code runs the job ones off the interface thread.
QStringList spoolerPrinterNames();
QList<SystemPrinter> documentPrinters();
void sendRawJob(const QString &printerName, const QByteArray &bytes);
void printDocument(const SystemPrinter &printer, const ReceiptPdfPage &page);

} // namespace platform
