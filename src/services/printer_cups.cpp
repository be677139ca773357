// Linux and macOS: the print system is CUPS. Raw receipts go to the queue unfiltered; office
// receipts go as PDF documents, which CUPS converts for the printer.

#include "services/printer_connection_exception.h"
#include "services/printer_platform.h"

#include <cups/cups.h>

#include <span>

namespace {

const char kDocumentJobName[] = "Document";
const char kRawJobName[] = "Receipt";

// The destinations CUPS knows, without the saved option sets ("instances") of each.
class Destinations
{
public:
    // The members get their initial values before this body runs, so cupsGetDests2 fills in m_list
    // and the count it returns is stored afterwards. With no destinations the count is 0 and
    // forEachPrinter visits nothing.
    Destinations() { m_count = cupsGetDests2(CUPS_HTTP_DEFAULT, &m_list); }
    ~Destinations() { cupsFreeDests(m_count, m_list); }
    // The object owns the list CUPS allocated; a copy would free it a second time.
    Destinations(const Destinations &) = delete;
    Destinations &operator=(const Destinations &) = delete;

    // The reference passed to `visit` points into the owned list, so a visitor must copy what it
    // keeps, as both callers do by converting to QString.
    template <typename Visit> void forEachPrinter(Visit visit) const
    {
        for (const cups_dest_t &dest : std::span(m_list, static_cast<size_t>(m_count))) {
            if (!dest.instance)
                visit(dest);
        }
    }

private:
    cups_dest_t *m_list = nullptr;
    int m_count = 0;
};

QString option(const cups_dest_t &dest, const char *name)
{
    // cupsGetOption gives null for an option the destination lacks, which fromUtf8 turns into an
    // empty string; documentPrinters tests for that.
    return QString::fromUtf8(cupsGetOption(name, dest.num_options, dest.options));
}

[[noreturn]] void refuse(const QString &printer, const std::string &reason)
{
    throw spoolerRefusal(printer.toStdString(), reason);
}

// Sends one job holding one document: create the job, start the document, write the bytes, finish.
// The final 1 given to cupsStartDocument marks the document as the job's last, so the job waits
// for no more. Returns normally only if every step succeeds.
void submit(const QString &printer, const char *title, const char *format, const QByteArray &bytes)
{
    const QByteArray name = printer.toUtf8();
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, name.constData(), title, 0, nullptr);
    // Job id 0 means that nothing was created, so there is no job to cancel.
    if (job == 0)
        refuse(printer, cupsLastErrorString());
    const auto abandon = [&] {
        // Copied before the cancel request, which replaces the last error CUPS holds.
        const std::string reason = cupsLastErrorString();
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), job, 0);
        refuse(printer, reason);
    };
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), job, title, format, 1)
        != HTTP_STATUS_CONTINUE)
        abandon();
    if (cupsWriteRequestData(
            CUPS_HTTP_DEFAULT, bytes.constData(), static_cast<size_t>(bytes.size()))
        != HTTP_STATUS_CONTINUE) {
        // The document request is still open on this connection and has to be ended before
        // abandon() can send its cancel request.
        cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData());
        abandon();
    }
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData()) != IPP_STATUS_OK)
        abandon();
}

} // namespace

QStringList platform::spoolerPrinterNames()
{
    QStringList names;
    // The temporary lives until the end of the full statement, so the list is freed only after the
    // last visit.
    Destinations().forEachPrinter(
        [&](const cups_dest_t &dest) { names.append(QString::fromUtf8(dest.name)); });
    return names;
}

QList<SystemPrinter> platform::documentPrinters()
{
    QList<SystemPrinter> printers;
    Destinations().forEachPrinter([&](const cups_dest_t &dest) {
        // A shared printer of another server has no device of its own here.
        QString address = option(dest, "device-uri");
        if (address.isEmpty())
            address = option(dest, "printer-uri-supported");
        printers.append({QString::fromUtf8(dest.name), address, dest.is_default != 0});
    });
    return printers;
}

void platform::sendRawJob(const QString &printerName, const QByteArray &bytes)
{
    submit(printerName, kRawJobName, CUPS_FORMAT_RAW, bytes);
}

void platform::printDocument(const SystemPrinter &printer, const ReceiptPdfPage &page)
{
    // The PDF is built before submit() runs, so a failure while building it leaves no job in the
    // queue.
    submit(printer.name, kDocumentJobName, CUPS_FORMAT_PDF, page.toPdf());
}
