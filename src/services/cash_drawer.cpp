/*
 * Both ways of opening the drawer share one check of the settings: when it gives a reason, the
 * cash path returns silently and the request path throws it.
 */
#include "cash_drawer.h"

#include "services/printer_connection_exception.h"
#include "services/receipt_printer.h"

using namespace Qt::StringLiterals;

std::optional<QString> cashDrawerUnavailableReason(const PosTerminalSettings &settings)
{
    // Tested before the setting, so a printer without ESC/POS is given as the cause even when the
    // setting is off too.
    if (!printerKind(settings.printerType).escPos)
        return u"This printer cannot open a cash drawer."_s;
    if (!settings.openCashDrawer)
        return u"Opening the cash drawer is turned off in Settings."_s;
    return std::nullopt;
}

QCoro::Task<> openCashDrawerForCash(PosTerminalSettings settings)
{
    if (cashDrawerUnavailableReason(settings))
        co_return;
    co_await ReceiptPrinterFactory::createDelegatePrinter(settings)->openCashDrawer(
        settings.cashDrawerPin);
}

QCoro::Task<> openCashDrawerOnRequest(PosTerminalSettings settings)
{
    if (const std::optional<QString> reason = cashDrawerUnavailableReason(settings))
        throw PrinterConnectionException(reason->toStdString());
    co_await ReceiptPrinterFactory::createDelegatePrinter(settings)->openCashDrawer(
        settings.cashDrawerPin);
}

QString drawerFailureNotice(
    const std::optional<QString> &failure, const std::optional<QString> &printFailure)
{
    // A drawer failure worded exactly like the print failure adds nothing; with no print failure
    // to match, it is shown.
    if (!failure || failure == printFailure)
        return {};
    return u" The cash drawer did not open: "_s + *failure;
}
