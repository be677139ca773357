#include "shift_drawer_controller.h"

#include "data/database.h"
#include "data/session.h"
#include "domain/drawer_without_sale.h"
#include "domain/register_catalog.h"
#include "domain/till_close.h"
#include "interface_context.h"
#include "receipt_reprint_action.h"
#include "services/cash_drawer.h"
#include "services/shift_report.h"
#include "utils/caught.h"
#include "utils/json.h"
#include "utils/money.h"
#include "utils/vocabulary.h"

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 salesLoaded = 200;
constexpr qint64 eventsLoaded = 8;
constexpr qsizetype eventsShown = 5;

QString usd(qint64 amountMinor)
{
    return formatMoney(u"USD"_s, amountMinor);
}

QString timeOfDay(const QDateTime &moment)
{
    return moment.toLocalTime().toString(u"HH:mm"_s);
}

QVariantMap line(
    const QString &label, const QString &amount, const QString &tone = {}, bool bold = false)
{
    return {{u"label"_s, label}, {u"amount"_s, amount}, {u"tone"_s, tone}, {u"bold"_s, bold},
        {u"divider"_s, false}};
}

QVariantMap divider()
{
    return {{u"divider"_s, true}};
}

QVariantMap metric(const QString &icon, const QString &label, const QString &caption,
    const QString &value, const QString &tone)
{
    return {{u"icon"_s, icon}, {u"label"_s, label}, {u"caption"_s, caption}, {u"value"_s, value},
        {u"tone"_s, tone}};
}

bool printingDisabled(const PosTerminalSettings &settings)
{
    return settings.printerType == ReceiptPrinterType::disabled;
}

} // namespace

ShiftDrawerController::ShiftDrawerController(QObject *parent)
    : ShiftDrawerController(InterfaceContext::appState(), parent)
{
}

ShiftDrawerController::ShiftDrawerController(AppState &state, QObject *parent)
    : ScreenController(state, parent)
{
    // Whether a till is open always follows the application state.
    connect(&state, &AppState::changed, this, &ShiftDrawerController::changed);
}

void ShiftDrawerController::setFloatText(const QString &text)
{
    if (text == m_floatText)
        return;
    m_floatText = text;
    Q_EMIT changed();
}

void ShiftDrawerController::setCountedText(const QString &text)
{
    if (text == m_countedText)
        return;
    m_countedText = text;
    m_countEntered = !text.trimmed().isEmpty();
    Q_EMIT changed();
}

void ShiftDrawerController::setNoSaleReason(const QString &text)
{
    if (text == m_noSaleReason)
        return;
    m_noSaleReason = text;
    Q_EMIT changed();
}

qint64 ShiftDrawerController::floatMinor() const
{
    const std::optional<DrawerSession> &session = state().drawerSession();
    return session ? session->openingMinor : usdFieldMinor(m_floatText);
}

bool ShiftDrawerController::counting() const
{
    return hasSession() && m_countEntered;
}

QString ShiftDrawerController::statusTitle() const
{
    if (!hasSession())
        return u"Till closed"_s;
    // A drawer nobody has counted is not short: it is waiting for its count.
    return m_countEntered ? varianceLabel(varianceMinor()) : u"Count the drawer to close"_s;
}

QString ShiftDrawerController::statusLine() const
{
    if (!hasSession())
        return u"Open the till to start tracking this shift"_s;
    if (!m_countEntered)
        return u"Enter the counted cash to compare it with the drawer"_s;
    return varianceMinor() == 0 ? u"Counted cash matches expected drawer total"_s
                                : u"Review float entries and recount the drawer"_s;
}

QString ShiftDrawerController::statusIcon() const
{
    if (!hasSession())
        return u"lock"_s;
    if (!m_countEntered)
        return u"cash"_s;
    return varianceMinor() == 0 ? u"check-circle"_s : u"warning"_s;
}

QString ShiftDrawerController::statusTone() const
{
    return counting() ? varianceTone(varianceMinor()) : u"muted"_s;
}

QVariantList ShiftDrawerController::reconciliation() const
{
    if (!hasSession())
        return {};
    QVariantList lines{line(u"Opening float"_s, usd(floatMinor())),
        line(u"Cash sales"_s, u"+ "_s + usd(m_totals.cashMinor), u"accent"_s)};
    if (m_totals.cashRefundsMinor > 0)
        lines.append(
            line(u"Cash refunds"_s, u"- "_s + usd(m_totals.cashRefundsMinor), u"attention"_s));
    lines.append(divider());
    lines.append(line(u"Expected in drawer"_s, usd(expectedMinor()), {}, true));
    if (m_countEntered) {
        lines.append(line(u"Counted cash"_s, usd(countedMinor())));
        lines.append(divider());
        lines.append(
            line(u"Variance"_s, usd(varianceMinor()), varianceTone(varianceMinor()), true));
    } else {
        lines.append(line(u"Counted cash"_s, u"Not counted yet"_s));
    }
    // Other currencies are counted on their own and never mixed into the figures above.
    for (auto other = m_totals.otherCashMinor.cbegin(); other != m_totals.otherCashMinor.cend();
         ++other) {
        lines.append(divider());
        lines.append(line(other.key() + u" cash taken"_s, formatMoney(other.key(), other.value()),
            u"accent"_s, true));
    }
    return lines;
}

QVariantList ShiftDrawerController::metrics() const
{
    const bool open = hasSession();
    QVariantList cards{metric(u"receipt"_s, open ? u"Session sales"_s : u"Sales today"_s,
        u"Completed transactions"_s, QString::number(m_totals.transactionCount), u"accent"_s)};
    if (!open)
        return cards;
    cards.append(metric(u"cash"_s, u"Cash sales"_s, u"Collected this session"_s,
        usd(m_totals.cashMinor), u"good"_s));
    if (m_totals.cardMinor > 0)
        cards.append(metric(u"card"_s, u"Card sales"_s, u"Non-cash card payments"_s,
            usd(m_totals.cardMinor), u"accent"_s));
    if (m_totals.mobileMinor > 0)
        cards.append(metric(u"phone"_s, u"Mobile sales"_s, u"Mobile money payments"_s,
            usd(m_totals.mobileMinor), u"accent"_s));
    for (auto other = m_totals.otherCashMinor.cbegin(); other != m_totals.otherCashMinor.cend();
         ++other) {
        cards.append(metric(u"cash"_s, other.key() + u" cash"_s, u"Expected in the drawer"_s,
            formatMoney(other.key(), other.value()), u"good"_s));
    }
    return cards;
}

QString ShiftDrawerController::salesSummary() const
{
    qint64 sum = 0;
    for (const Sale &sale : m_totals.listedSales)
        sum += sale.totalMinor;
    return u"%1 · "_s.arg(m_totals.listedSales.size()) + usd(sum);
}

QVariantList ShiftDrawerController::saleRows() const
{
    QVariantList rows;
    for (const Sale &sale : m_totals.listedSales) {
        const bool returned = sale.status == SaleStatus::returned;
        rows.append(QVariantMap{{u"id"_s, sale.id}, {u"time"_s, timeOfDay(sale.completedAt)},
            {u"detail"_s,
                sale.id.left(8) + u"… · "_s + sale.paymentMethod
                    + (returned ? u" · RETURNED"_s : QString())},
            {u"amount"_s, usd(sale.totalMinor)}, {u"returned"_s, returned}});
    }
    return rows;
}

QVariantList ShiftDrawerController::eventRows() const
{
    QVariantList rows;
    for (const OutboxEvent &event : m_events.first(std::min(eventsShown, m_events.size()))) {
        rows.append(QVariantMap{
            {u"summary"_s, outboxSummary(event)}, {u"time"_s, timeOfDay(event.occurredAt)}});
    }
    return rows;
}

ShiftReportData ShiftDrawerController::buildReportData(
    const QString &title, std::optional<DrawerCount> count) const
{
    const std::optional<DrawerSession> &session = state().drawerSession();
    if (!session)
        throw std::logic_error("A shift report needs an open till");
    const TerminalSession &terminal = state().session();
    ShiftReportData report{.title = title,
        .sessionId = session->id,
        .cashierName = state().cashierName(),
        .storeName
        = terminal.storeName().value_or(terminal.companyName().value_or(u"Orvane Rurore"_s)),
        .generatedAt = m_clock().toUTC(),
        .openingFloatMinor = session->openingMinor,
        .cashSalesMinor = m_totals.cashMinor,
        .cardSalesMinor = m_totals.cardMinor,
        .mobileSalesMinor = m_totals.mobileMinor,
        .cashRefundsMinor = m_totals.cashRefundsMinor,
        .otherCashMinor = m_totals.otherCashMinor,
        .transactionCount = m_totals.transactionCount,
        .drawerOpenedWithoutSale = m_drawerOpenedWithoutSale};
    if (count) {
        report.countedMinor = count->countedMinor;
        report.expectedMinor = count->expectedMinor;
        report.varianceMinor = count->varianceMinor;
    }
    return report;
}

void ShiftDrawerController::start()
{
    refresh();
}

void ShiftDrawerController::refresh()
{
    launch(loadReportingFailure());
}

void ShiftDrawerController::openTill()
{
    launch(openTillNow());
}

void ShiftDrawerController::printXReport()
{
    launch(printXReportNow());
}

void ShiftDrawerController::closeShift()
{
    launch(closeShiftNow());
}

void ShiftDrawerController::openDrawer()
{
    launch(openDrawerNow());
}

QCoro::Task<> ShiftDrawerController::load()
{
    QPointer self(this);
    const quint64 ticket = ++m_generation;
    m_loading = true;
    Q_EMIT changed();
    const Failure failure = co_await failureOf(fetch(ticket));
    if (!self || !failure)
        co_return;
    // A failed load keeps the last figures and gives the refresh button back.
    if (ticket == m_generation) {
        m_loading = false;
        Q_EMIT changed();
    }
    std::rethrow_exception(failure.error);
}

QCoro::Task<> ShiftDrawerController::fetch(quint64 ticket)
{
    QPointer self(this);
    const QDateTime now = m_clock();
    AppState &app = state();
    co_await app.refreshDrawerSession();
    if (!self)
        co_return;
    const std::optional<DrawerSession> session = app.drawerSession();
    AppDatabase &database = app.database();
    QList<Sale> sales;
    QList<Refund> refunds;
    qint64 drawerOpenings = 0;
    if (session) {
        sales = co_await database.salesForDrawerSession(session->id);
        refunds = co_await database.refundsForDrawerSession(session->id);
        drawerOpenings = co_await database.drawerOpeningsWithoutSaleCount(session->id);
    } else {
        sales = salesOfUtcDay(co_await database.recentSales(salesLoaded), now);
    }
    const QString baseCurrency = baseCurrencyOf(co_await database.allCurrencies());
    if (!self)
        co_return;
    QList<OutboxEvent> events = co_await database.recentOutboxEvents(eventsLoaded);
    if (!self || ticket != m_generation)
        co_return; // a later load has the last word
    if (session)
        m_floatText = decimalText(session->openingMinor);
    m_totals = computeTotals(sales, refunds, baseCurrency);
    m_events = std::move(events);
    m_drawerOpenedWithoutSale = drawerOpenings;
    m_loading = false;
    Q_EMIT changed();
}

QCoro::Task<> ShiftDrawerController::loadReportingFailure()
{
    QPointer self(this);
    const Failure failure = co_await failureOf(load());
    if (failure && self)
        showNotice(u"Could not load shift totals: "_s + failureText(failure.error));
}

QCoro::Task<> ShiftDrawerController::openTillNow()
{
    if (busy())
        co_return;
    if (hasSession()) {
        showNotice(u"A till session is already open."_s);
        co_return;
    }
    co_await whileBusy(runOpenTill(usdFieldMinor(m_floatText)));
}

QCoro::Task<> ShiftDrawerController::runOpenTill(qint64 openingMinor)
{
    QPointer self(this);
    const Caught<QString> opened = co_await caught(state().openTill(openingMinor));
    if (!self)
        co_return;
    if (opened.failure) {
        showNotice(u"Could not open till: "_s + failureText(opened.failure));
    } else {
        // The till is open from here on, whatever the reload says; the float goes in the drawer.
        const Failure drawer
            = co_await failureOf(openCashDrawerForCash(state().settingsStore().settings()));
        if (!self)
            co_return;
        showNotice(u"Till opened with %1 float."_s.arg(usd(openingMinor))
            + drawerFailureNotice(
                drawer ? std::optional(failureText(drawer.error)) : std::nullopt));
        Q_EMIT outboxChanged();
        co_await loadReportingFailure();
    }
}

QCoro::Task<> ShiftDrawerController::printXReportNow()
{
    if (busy())
        co_return;
    if (!hasSession()) {
        showNotice(u"Open the till before printing an X-Report."_s);
        co_return;
    }
    co_await whileBusy(runXReport());
}

QCoro::Task<> ShiftDrawerController::runXReport()
{
    QPointer self(this);
    const PosTerminalSettings settings = state().settingsStore().settings();
    const Failure failure
        = co_await failureOf(printShiftReport(settings, buildReportData(u"X-Report"_s)));
    if (!self)
        co_return;
    if (failure)
        showNotice(u"X-Report failed: "_s + failureText(failure.error));
    else if (printingDisabled(settings))
        showNotice(u"Printing is disabled on this terminal; no X-Report was printed."_s);
    else
        showNotice(u"X-Report sent to printer."_s);
}

QCoro::Task<> ShiftDrawerController::closeShiftNow()
{
    if (busy())
        co_return;
    const std::optional<DrawerSession> session = state().drawerSession();
    if (!session) {
        showNotice(u"Open the till before closing the shift."_s);
        co_return;
    }
    // Busy from the question on, so that a second press cannot ask twice.
    co_await whileBusy(runCloseShift(session->id));
}

QCoro::Task<> ShiftDrawerController::runCloseShift(QString sessionId)
{
    QPointer self(this);
    AppState &app = state();
    const DrawerCount count{.countedMinor = countedMinor(),
        .expectedMinor = expectedMinor(),
        .varianceMinor = varianceMinor()};
    const PosTerminalSettings settings = app.settingsStore().settings();
    const ShiftEndAnswer answer
        = co_await endShiftAgreed(count, settings.tillVarianceThresholdMinor);
    if (!answer.agreed || !self)
        co_return;
    // The close runs to its end even if this screen goes away meanwhile; only its notice needs
    // the screen.
    const Failure failure = co_await failureOf(closeTillWithZReport(
        app, settings, buildReportData(u"Z-Report"_s, count), count, sessionId, answer.approver));
    if (!self)
        co_return;
    if (failure) {
        // The counted text stays, so the cashier can fix the printer and close again.
        showNotice(u"Could not close shift: "_s + failureText(failure.error));
    } else {
        setCountedText(u"0.00"_s);
        m_countEntered = false;
        showNotice(printingDisabled(settings)
                ? u"Shift closed. Printing is disabled on this terminal; no Z-Report was printed."_s
                : u"Shift closed. Z-Report sent to printer."_s);
        Q_EMIT outboxChanged();
        co_await loadReportingFailure();
    }
}

QCoro::Task<> ShiftDrawerController::openDrawerNow()
{
    if (busy())
        co_return;
    const QString reason = m_noSaleReason.simplified();
    if (reason.isEmpty()) {
        showNotice(u"Enter a reason for opening the drawer."_s);
        co_return;
    }
    // Said before a supervisor is called over for nothing.
    if (const std::optional<QString> unavailable
        = cashDrawerUnavailableReason(state().settingsStore().settings())) {
        showNotice(*unavailable);
        co_return;
    }
    co_await whileBusy(runOpenDrawer(reason));
}

QCoro::Task<> ShiftDrawerController::runOpenDrawer(QString reason)
{
    QPointer self(this);
    if (!dialogs())
        co_return;
    const std::optional<Employee> approver = co_await dialogs()->showSupervisorPinDialog(state());
    if (!approver || !self)
        co_return;
    const Caught<DrawerOpening> opened
        = co_await caught(openDrawerWithoutSale(state(), *approver, reason));
    if (!self)
        co_return;
    if (opened.failure) {
        showNotice(u"Could not open the cash drawer: "_s + failureText(opened.failure));
        co_return;
    }
    setNoSaleReason({});
    showNotice(u"Cash drawer opened, approved by %1."_s.arg(approver->fullName));
    co_await loadReportingFailure();
}

QCoro::Task<ShiftDrawerController::ShiftEndAnswer> ShiftDrawerController::endShiftAgreed(
    DrawerCount count, qint64 thresholdMinor)
{
    QPointer self(this);
    if (!dialogs())
        co_return {};
    const bool confirmed = co_await dialogs()->confirm({.title = u"End shift"_s,
        .body = u"Counted %1 against %2 expected: %3."_s.arg(
            usd(count.countedMinor), usd(count.expectedMinor), varianceLabel(count.varianceMinor)),
        .cancelLabel = u"Cancel"_s,
        .confirmLabel = u"Print Z-Report and close"_s,
        .detail = u"The till closes for this shift once the Z-Report has printed."_s});
    if (!confirmed || !self || !dialogs())
        co_return {};
    if (!closeNeedsApproval(count.varianceMinor, thresholdMinor))
        co_return {.agreed = true};
    const std::optional<Employee> approver = co_await dialogs()->showSupervisorPinDialog(state());
    co_return {.agreed = approver.has_value() && self, .approver = approver};
}

void ShiftDrawerController::reprintReceipt(const QString &saleId)
{
    launch(reprintReceiptNow(saleId));
}

QCoro::Task<> ShiftDrawerController::reprintReceiptNow(QString saleId)
{
    QPointer self(this);
    if (busy())
        co_return;
    const std::optional<QString> notice = co_await reprintWithApproval(state(), dialogs(), saleId);
    if (self && notice)
        showNotice(*notice);
}

QString ShiftDrawerController::outboxSummary(const OutboxEvent &event)
{
    const Json payload = parseJsonOrDiscarded(toStd(event.payloadJson));
    if (!payload.is_object())
        return event.type;
    if (event.type == EventType::saleCompleted) {
        const auto saleId = payload.find("saleId");
        if (saleId == payload.end())
            return u"Sale #"_s;
        const QString id
            = saleId->is_string() ? QString::fromStdString(saleId->get<std::string>()) : QString();
        return id.size() < 8 ? event.type : u"Sale #"_s + id.left(8);
    }
    if (event.type == EventType::saleReturned) {
        const auto total = payload.find("totalMinor");
        std::optional<qint64> minor;
        if (total != payload.end() && total->is_number_integer())
            minor = total->get<qint64>();
        else if (total != payload.end() && total->is_string())
            minor = parseDecimalInteger(QString::fromStdString(total->get<std::string>()));
        return u"Return "_s + usd(minor.value_or(0));
    }
    if (event.type == EventType::drawerOpened)
        return u"Till opened"_s;
    if (event.type == EventType::drawerClosed)
        return u"Till closed"_s;
    return event.type;
}
