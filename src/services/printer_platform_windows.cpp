// Windows: raw jobs and the printer list straight from the spooler, office receipts through Qt's
// Windows print engine, which renders the page for the printer's driver.

#include "services/printer_connection_exception.h"
#include "services/printer_platform.h"
#include "services/printer_windows_raw.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

using namespace Qt::StringLiterals;

// Only converts the spooler's UTF-8 names, keeping their order. A std::runtime_error from the
// listing passes through to the caller.
QStringList platform::spoolerPrinterNames()
{
    QStringList names;
    for (const std::string &name : listWindowsPrinterNames())
        names.append(QString::fromStdString(name));
    return names;
}

// The name fills both name and address, so a match on either in chooseSystemPrinter finds the same
// printer.
QList<SystemPrinter> platform::documentPrinters()
{
    QList<SystemPrinter> printers;
    for (const QPrinterInfo &info : QPrinterInfo::availablePrinters())
        printers.append({info.printerName(), info.printerName(), info.isDefault()});
    return printers;
}

void platform::sendRawJob(const QString &printerName, const QByteArray &bytes)
{
    sendRawEscPosWindows(bytes.toStdString(), printerName.toStdString());
}

void platform::printDocument(const SystemPrinter &printer, const ReceiptPdfPage &page)
{
    const std::string name = printer.name.toStdString();
    // A printer removed since it was chosen gives a null info, which stops the job before any
    // device is made.
    if (QPrinterInfo::printerInfo(printer.name).isNull())
        throw spoolerRefusal(name, "no printer of that name is installed");

    QPrinter device(QPrinterInfo::printerInfo(printer.name), QPrinter::HighResolution);
    device.setDocName(u"Document"_s);
    // The layout depends on the device, so it follows the constructor, and it must be set before
    // painting begins.
    device.setPageLayout(page.layoutFor(device));
    QPainter painter;
    if (!painter.begin(&device))
        throw spoolerRefusal(name, "the printer could not start the job");
    page.paint(painter);
    // Ended explicitly, because the painter's destructor would drop the result and a failed job
    // would look printed.
    if (!painter.end() || device.printerState() == QPrinter::Error)
        throw spoolerRefusal(name, "the job failed while printing");
}
