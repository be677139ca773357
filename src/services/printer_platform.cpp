/*
 * Passes print jobs and printer queries to the platform functions. The two sending coroutines run
 * their blocking call on a worker thread and resume once it ends, rethrowing its failure to
 * whoever awaits them. The listing functions run on the calling thread. chooseSystemPrinter turns
 * a configured name into the printer that a document job is sent to.
 */
#include "printer_platform.h"

#include "services/printer_connection_exception.h"

#include <QCoroFuture>
#include <QPrinterInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <exception>

namespace {

// Print-system calls block until the spooler answers, which for a shared or sleeping printer can
// take seconds; a worker thread keeps the screen responsive meanwhile.
QCoro::Task<> offTheInterfaceThread(std::function<void()> job)
{
    // The worker hands its exception back as a value, so the rethrow after the await gives the
    // caller the original type, such as PrinterConnectionException with its message for the
    // cashier.
    const std::exception_ptr failure
        = co_await QtConcurrent::run([job = std::move(job)]() -> std::exception_ptr {
              try {
                  job();
                  return nullptr;
              } catch (...) {
                  return std::current_exception();
              }
          });
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace

QCoro::Task<> sendRawEscPosToSystemPrinter(QByteArray bytes, QString printerName)
{
    const QString name = printerName.trimmed();
    if (name.isEmpty())
        throw PrinterConnectionException("Select the Windows printer for this device.");
    // The lambda holds its own copies of the name and bytes, so the worker does not depend on this
    // coroutine's variables.
    co_await offTheInterfaceThread([name, bytes] { platform::sendRawJob(name, bytes); });
}

QStringList listSystemPrinters()
{
    return spoolerOrFallbackPrinterNames(
        &platform::spoolerPrinterNames, [] { return QPrinterInfo::availablePrinterNames(); });
}

QStringList spoolerOrFallbackPrinterNames(
    const std::function<QStringList()> &spooler, const std::function<QStringList()> &fallback)
{
    try {
        // A spooler that throws and one that returns no names are treated alike: both lead to the
        // fallback.
        QStringList names = spooler();
        if (!names.isEmpty())
            return names;
    } catch (...) {
        // The fallback list answers instead.
    }
    QStringList names = fallback();
    names.removeIf([](const QString &name) { return name.isEmpty(); });
    return names;
}

QList<SystemPrinter> systemPrintersForDocuments()
{
    return platform::documentPrinters();
}

SystemPrinter chooseSystemPrinter(
    const QList<SystemPrinter> &printers, const QString &configuredName)
{
    const QString wanted = configuredName.trimmed();
    if (wanted.isEmpty()) {
        const auto preferred = std::find_if(
            printers.begin(), printers.end(), [](const SystemPrinter &p) { return p.isDefault; });
        // With no name configured and no default marked, the first printer is taken, so `printers`
        // must not be empty here.
        return preferred != printers.end() ? *preferred : printers.constFirst();
    }
    const auto named = std::find_if(printers.begin(), printers.end(),
        [&](const SystemPrinter &p) { return p.name == wanted || p.address == wanted; });
    // A printer not (or no longer) listed is still addressed by name; the print system decides.
    return named != printers.end() ? *named : SystemPrinter{wanted, wanted, false};
}

QCoro::Task<> printDocumentToSystemPrinter(SystemPrinter printer, ReceiptPdfPage page)
{
    co_await offTheInterfaceThread([printer, page] { platform::printDocument(printer, page); });
}
