/*
 * Drives the screen on which a cashier opens the till, counts the drawer, prints an X-Report and
 * closes the shift. A load puts the till's activity as read into m_activity; recount() lays the
 * typed counts over a copy of it and builds m_ledger, from which the status, reconciliation, cards
 * and sale rows are read. The actions check their preconditions first and then, except for a
 * receipt reprint, do their work under whileBusy(). Opening the till, closing it and opening the
 * drawer without a sale end in a fresh load. Coroutines that touch the controller after an await
 * check a QPointer first, because the screen may have gone in the meantime.
 */
#include "shift_drawer_controller.h"

#include "data/database.h"
#include "data/session.h"
#include "domain/drawer_without_sale.h"
#include "domain/till_activity.h"
#include "domain/till_close.h"
#include "domain/till_reconciliation.h"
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

// A load asks for at most eight events to keep in m_events, and eventRows() hands on at most the
// first five of them.
constexpr qint64 eventsLoaded = 8;
constexpr qsizetype eventsShown = 5;

// Rows show the terminal's local time on a 24-hour clock, such as "14:05", whatever time zone the
// moment was stored in.
QString timeOfDay(const QDateTime &moment)
{
    return moment.toLocalTime().toString(u"HH:mm"_s);
}

// The amount arrives as finished text, so callers put any "+ " or "- " in front themselves. The
// divider key is present and false, which tells these rows apart from those of divider().
QVariantMap line(
    const QString &label, const QString &amount, const QString &tone = {}, bool bold = false)
{
    return {{u"label"_s, label}, {u"amount"_s, amount}, {u"tone"_s, tone}, {u"bold"_s, bold},
        {u"divider"_s, false}};
}

// A divider has no label, amount, tone or bold key, so whoever reads the rows has to test the
// divider flag first.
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

// Decides which notice follows a successful X-Report or close. The callers pass the same copy of
// the settings that they printed with, so the notice fits what was done even if the stored
// settings change during the print.
bool printingDisabled(const PosTerminalSettings &settings)
{
    return settings.printerType == ReceiptPrinterType::disabled;
}

// "CASH + MOBILE MONEY": the stored words as the receipts print them.
QString methodsText(const TillEntry &entry)
{
    QStringList labels;
    for (const QString &word : entry.methods)
        labels.append(paymentWordLabel(word).toUpper());
    return labels.join(u" + "_s);
}

// "abcd1234… · CASH + CARD · PARTLY RETURNED" or "Return of abcd1234… · CASH".
QString entryDetail(const TillEntry &entry)
{
    const QString methods = methodsText(entry);
    if (entry.kind == TillEntry::Kind::refund)
        return u"Return of %1… · %2"_s.arg(entry.saleId.left(8), methods);
    QString detail = entry.saleId.left(8) + u"… · "_s + methods;
    if (entry.saleStatus == SaleStatus::returned)
        detail += u" · RETURNED"_s;
    else if (entry.saleStatus == SaleStatus::partiallyReturned)
        detail += u" · PARTLY RETURNED"_s;
    return detail;
}

// Only a count of exactly one takes the singular: 0 gives "0 sales", 1 gives "1 sale" and 2 gives
// "2 sales".
QString countLabel(qint64 count, const QString &one, const QString &many)
{
    return u"%1 %2"_s.arg(count).arg(count == 1 ? one : many);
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
    // An unchanged text ends here, so a field that writes back the value it has just read does not
    // set off another changed().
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
    // Blank and zero differ: an empty or all-space field means the drawer is still uncounted,
    // while "0" is a real count of nothing. The flag must be set before recount(), which reads it.
    m_countEntered = !text.trimmed().isEmpty();
    recount();
    Q_EMIT changed();
}

QVariantList ShiftDrawerController::otherCounts() const
{
    if (!hasSession())
        return {};
    QVariantList counts;
    for (const DrawerCash &cash : m_ledger.otherCash()) {
        counts.append(QVariantMap{{u"currency"_s, cash.currencyCode}});
    }
    return counts;
}

void ShiftDrawerController::setOtherCountedText(const QString &currencyCode, const QString &text)
{
    // A currency without an entry reads as an empty text, so a blank field that was never filled
    // changes nothing. Clearing a filled field stores the empty text, which recount() then leaves
    // out.
    if (m_otherCountedTexts.value(currencyCode) == text)
        return;
    m_otherCountedTexts.insert(currencyCode, text);
    recount();
    Q_EMIT changed();
}

// Rebuilds m_ledger from a copy of m_activity, so typed counts never leak into the figures as
// loaded, which the X-Report uses. Call it after every change to m_activity or to a typed count,
// otherwise the status and reconciliation show old figures. A blank field adds no count for its
// currency, and without an open session no typed count is applied at all.
void ShiftDrawerController::recount()
{
    TillActivity counted = m_activity;
    if (hasSession()) {
        if (m_countEntered)
            counted.countedMinor.insert(m_activity.baseCurrency, amountFieldMinor(m_countedText));
        for (auto text = m_otherCountedTexts.cbegin(); text != m_otherCountedTexts.cend(); ++text) {
            if (!text.value().trimmed().isEmpty())
                counted.countedMinor.insert(text.key(), amountFieldMinor(text.value()));
        }
    }
    m_ledger = buildTillLedger(counted);
}

QString ShiftDrawerController::money(qint64 baseMinor) const
{
    return formatMoney(m_ledger.baseCurrency, baseMinor);
}

void ShiftDrawerController::setNoSaleReason(const QString &text)
{
    if (text == m_noSaleReason)
        return;
    m_noSaleReason = text;
    Q_EMIT changed();
}

// While a till is open, the float is the one recorded when it was opened; the typed text counts
// only while the till is closed.
qint64 ShiftDrawerController::floatMinor() const
{
    const std::optional<DrawerSession> &session = state().drawerSession();
    return session ? session->openingMinor : amountFieldMinor(m_floatText);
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
    const DrawerCash &base = m_ledger.baseCash();
    return m_countEntered ? varianceLabel(base.currencyCode, base.varianceMinor().value_or(0))
                          : u"Count the drawer to close"_s;
}

QString ShiftDrawerController::statusLine() const
{
    if (!hasSession())
        return u"Open the till to start tracking this shift"_s;
    if (!m_countEntered)
        return u"Enter the counted cash to compare it with the drawer"_s;
    // The variance is optional, and an absent one does not equal zero, so "matches" appears only
    // for a count that really gives a variance of zero.
    return m_ledger.baseCash().varianceMinor() == 0
        ? u"Counted cash matches expected drawer total"_s
        : u"Review float entries and recount the drawer"_s;
}

QString ShiftDrawerController::statusIcon() const
{
    if (!hasSession())
        return u"lock"_s;
    if (!m_countEntered)
        return u"cash"_s;
    return m_ledger.baseCash().varianceMinor() == 0 ? u"check-circle"_s : u"warning"_s;
}

// The tone of the variance is used only with an open till and an entered count; before that the
// status stays muted, so an uncounted drawer does not look short.
QString ShiftDrawerController::statusTone() const
{
    return counting() ? varianceTone(m_ledger.baseCash().varianceMinor().value_or(0)) : u"muted"_s;
}

QVariantList ShiftDrawerController::reconciliation() const
{
    if (!hasSession())
        return {};
    QVariantList lines;
    // Each currency's cash reconciles on its own, in that currency; the float is in the base one.
    for (const DrawerCash &cash : m_ledger.cash) {
        const bool base = cash.currencyCode == m_ledger.baseCurrency;
        // The amounts are formatted in the currency of the cash being listed and not with money(),
        // which formats in the base currency.
        const auto amount = [&](qint64 minor) { return formatMoney(cash.currencyCode, minor); };
        // "Cash sales" for the base currency, "ZWG cash sales" for another.
        const auto label = [&](const QString &text) {
            return base ? text : cash.currencyCode + u' ' + text.front().toLower() + text.mid(1);
        };
        if (!lines.isEmpty())
            lines.append(divider());
        if (base)
            lines.append(line(u"Opening float"_s, amount(cash.floatMinor)));
        lines.append(line(label(u"Cash sales"_s), u"+ "_s + amount(cash.takenMinor), u"accent"_s));
        // The refunded amount is held as a positive figure, so the minus sign is part of the text.
        // The line is left out when nothing was refunded.
        if (cash.refundedMinor > 0)
            lines.append(line(
                label(u"Cash refunds"_s), u"- "_s + amount(cash.refundedMinor), u"attention"_s));
        lines.append(divider());
        lines.append(line(label(u"Expected in drawer"_s), amount(cash.expectedMinor()), {}, true));
        // The base currency also needs m_countEntered, because that flag can be cleared while the
        // ledger still holds a count. Reading countedMinor below relies on a variance existing
        // only where there is a count.
        if (const std::optional<qint64> variance = cash.varianceMinor();
            variance && (!base || m_countEntered)) {
            lines.append(line(label(u"Counted cash"_s), amount(*cash.countedMinor)));
            lines.append(divider());
            lines.append(
                line(label(u"Variance"_s), amount(*variance), varianceTone(*variance), true));
        } else {
            lines.append(line(label(u"Counted cash"_s), u"Not counted yet"_s));
        }
    }
    return lines;
}

// With a closed till the list stops after the three general cards, whose first caption then speaks
// of today instead of the session. The remaining cards describe the open drawer.
QVariantList ShiftDrawerController::metrics() const
{
    const bool open = hasSession();
    QVariantList cards{
        metric(u"receipt"_s, u"Sales"_s, open ? u"Made this session"_s : u"Made today"_s,
            QString::number(m_ledger.salesCount), u"accent"_s),
        metric(u"return"_s, u"Returns"_s, u"Refunds handed back"_s,
            QString::number(m_ledger.returnsCount), u"attention"_s),
        metric(u"cash"_s, u"Net takings"_s, u"Sales less refunds, at base value"_s,
            money(m_ledger.netTakingsBaseMinor()), u"good"_s)};
    if (!open)
        return cards;
    // This card covers base-currency cash alone; cash in other currencies gets its own cards at
    // the end of the list.
    cards.append(metric(u"cash"_s, u"Cash sales"_s, u"Collected this session"_s,
        money(m_ledger.baseCash().takenMinor), u"good"_s));
    if (m_ledger.card.takenBaseMinor > 0)
        cards.append(metric(u"card"_s, u"Card sales"_s, u"Card payments, at base value"_s,
            money(m_ledger.card.takenBaseMinor), u"accent"_s));
    if (m_ledger.mobile.takenBaseMinor > 0)
        cards.append(metric(u"phone"_s, u"Mobile sales"_s, u"Mobile money, at base value"_s,
            money(m_ledger.mobile.takenBaseMinor), u"accent"_s));
    // These cards show what the drawer should hold in that currency, not what was taken, and stay
    // in that currency instead of being converted to base value.
    for (const DrawerCash &other : m_ledger.otherCash()) {
        cards.append(metric(u"cash"_s, other.currencyCode + u" cash"_s, u"Expected in the drawer"_s,
            formatMoney(other.currencyCode, other.expectedMinor()), u"good"_s));
    }
    return cards;
}

// Reads, for example, "1 sale · 0 returns · Net takings " followed by the amount in the base
// currency.
QString ShiftDrawerController::salesSummary() const
{
    return countLabel(m_ledger.salesCount, u"sale"_s, u"sales"_s) + u" · "_s
        + countLabel(m_ledger.returnsCount, u"return"_s, u"returns"_s) + u" · Net takings "_s
        + money(m_ledger.netTakingsBaseMinor());
}

QVariantList ShiftDrawerController::saleRows() const
{
    QVariantList rows;
    for (const TillEntry &entry : m_ledger.entries) {
        const bool isReturn = entry.kind == TillEntry::Kind::refund;
        const QString amount = formatMoney(entry.currencyCode, entry.amountMinor);
        // The id is the sale's even on a refund row, whose own id is not passed on. The returned
        // flag is set for refunds and fully returned sales; a partly returned sale shows that only
        // in its detail text.
        rows.append(QVariantMap{{u"id"_s, entry.saleId}, {u"time"_s, timeOfDay(entry.at)},
            {u"detail"_s, entryDetail(entry)}, {u"amount"_s, isReturn ? u"- "_s + amount : amount},
            {u"returned"_s, isReturn || entry.saleStatus == SaleStatus::returned},
            {u"isReturn"_s, isReturn}});
    }
    return rows;
}

QVariantList ShiftDrawerController::eventRows() const
{
    QVariantList rows;
    // first() must not be asked for more than the list holds, hence the smaller of the two
    // numbers: 3 events give 3 rows, 8 give 5.
    for (const OutboxEvent &event : m_events.first(std::min(eventsShown, m_events.size()))) {
        rows.append(QVariantMap{{u"summary"_s, outboxSummary(event, m_ledger)},
            {u"time"_s, timeOfDay(event.occurredAt)}});
    }
    return rows;
}

TillReportHeading ShiftDrawerController::reportHeading(const QString &title) const
{
    const std::optional<DrawerSession> &session = state().drawerSession();
    // The heading needs the session's id, so callers check for an open till beforehand, as
    // printXReportNow() and closeShiftNow() do. The throw guards that precondition.
    if (!session)
        throw std::logic_error("A shift report needs an open till");
    const TerminalSession &terminal = state().session();
    // The store name falls back to the company name and then to a fixed name, so the heading
    // always has one. The time is in UTC, unlike the local times in the rows on screen.
    return {.title = title,
        .sessionId = session->id,
        .cashierName = state().cashierName(),
        .storeName
        = terminal.storeName().value_or(terminal.companyName().value_or(u"Orvane Rurore"_s)),
        .generatedAt = m_clock().toUTC()};
}

ShiftReportData ShiftDrawerController::buildReportData(const QString &title) const
{
    // An X-report shows what the drawer should hold so far, never a count typed meanwhile.
    return tillReport(buildTillLedger(m_activity), reportHeading(title));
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

// Starts a load and lets its failure through to the caller. Each load takes the next number of
// m_generation, so when loads overlap only the newest may change the figures or end the loading
// state.
QCoro::Task<> ShiftDrawerController::load()
{
    QPointer self(this);
    const quint64 ticket = ++m_generation;
    m_loading = true;
    Q_EMIT changed();
    const Failure failure = co_await failureOf(fetch(ticket));
    // After a success there is nothing left to do: fetch() has cleared m_loading itself, or it
    // stepped aside for a newer load that will end the loading state.
    if (!self || !failure)
        co_return;
    // A failed load keeps the last figures and gives the refresh button back.
    if (ticket == m_generation) {
        m_loading = false;
        Q_EMIT changed();
    }
    // The failure is passed on even when a newer load has overtaken this one; only the loading
    // flag is left to the newer one.
    std::rethrow_exception(failure.error);
}

// Reads everything into local variables first and assigns the members together after the last
// await, so the screen never mixes figures from two loads. If load 1 is still reading when load 2
// starts, load 1 finds its ticket 1 different from generation 2 and drops its results.
QCoro::Task<> ShiftDrawerController::fetch(quint64 ticket)
{
    QPointer self(this);
    const QDateTime now = m_clock();
    AppState &app = state();
    co_await app.refreshDrawerSession();
    if (!self)
        co_return;
    // Taken after the refresh, so the activity is read for the session as it now stands. The copy
    // keeps that same session for the float text below, even if the application state changes
    // during the awaits.
    const std::optional<DrawerSession> session = app.drawerSession();
    TillActivity activity = co_await readTillActivity(app.database(), session, now);
    if (!self)
        co_return;
    QList<OutboxEvent> events = co_await app.database().recentOutboxEvents(eventsLoaded);
    if (!self || ticket != m_generation)
        co_return; // a later load has the last word
    // With an open till, a load replaces whatever stands in the float field with the recorded
    // opening float. With a closed till, the typed float survives the load.
    if (session)
        m_floatText = decimalText(session->openingMinor);
    m_activity = std::move(activity);
    // Counts typed before or during the load are applied again to the new activity, so a refresh
    // does not lose them.
    recount();
    m_events = std::move(events);
    m_loading = false;
    Q_EMIT changed();
    Q_EMIT otherCountsChanged();
}

QCoro::Task<> ShiftDrawerController::loadReportingFailure()
{
    QPointer self(this);
    // The failure comes back as a value instead of an exception, so self can be checked before
    // anything is shown, and the code after it may await again, which C++ does not allow inside a
    // catch block.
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
    // The float is read from the field here and passed on as a number, so typing while the till
    // opens cannot change the amount.
    co_await whileBusy(runOpenTill(amountFieldMinor(m_floatText)));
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
        showNotice(u"Till opened with %1 float."_s.arg(money(openingMinor))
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
    // One copy of the settings serves both the print and the choice of notice afterwards.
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

// Asks, gets approval where the count needs it, prints the Z-Report and closes the till. A refusal
// or cancelled dialog ends it without a notice and with the typed counts still in place.
QCoro::Task<> ShiftDrawerController::runCloseShift(QString sessionId)
{
    QPointer self(this);
    AppState &app = state();
    // Counted as typed: an untouched count field is a count of nothing.
    TillLedger counted = m_ledger;
    // Fills every missing count, other currencies included, so a currency left blank is put to the
    // cashier as a count of zero against what is expected. endShiftAgreed() reads the counts
    // without checking and depends on this.
    for (DrawerCash &cash : counted.cash)
        cash.countedMinor = cash.countedMinor.value_or(0);
    // The heading, settings and counted figures are fixed before the question is asked, so what
    // the cashier confirms is what gets printed and closed, even if a load replaces m_ledger while
    // the dialog is open.
    const TillReportHeading heading = reportHeading(u"Z-Report"_s);
    const PosTerminalSettings settings = app.settingsStore().settings();
    const ShiftEndAnswer answer
        = co_await endShiftAgreed(counted, settings.tillVarianceThresholdMinor);
    if (!answer.agreed || !self)
        co_return;
    // The close runs to its end even if this screen goes away meanwhile; only its notice needs
    // the screen.
    const Failure failure = co_await failureOf(
        closeTillWithZReport(app, settings, counted, heading, answer.approver));
    if (!self)
        co_return;
    if (failure) {
        // The counted text stays, so the cashier can fix the printer and close again.
        showNotice(u"Could not close shift: "_s + failureText(failure.error));
    } else {
        setCountedText(u"0.00"_s);
        // Has to come after setCountedText(), which takes any text that is not blank, "0.00"
        // included, as an entered count. In the reverse order the drawer would look counted after
        // the close.
        m_countEntered = false;
        m_otherCountedTexts.clear();
        showNotice(printingDisabled(settings)
                ? u"Shift closed. Printing is disabled on this terminal; no Z-Report was printed."_s
                : u"Shift closed. Z-Report sent to printer."_s);
        Q_EMIT outboxChanged();
        // The counts of other currencies were cleared without a recount; this load does it through
        // fetch() and brings in the state after the close.
        co_await loadReportingFailure();
    }
}

QCoro::Task<> ShiftDrawerController::openDrawerNow()
{
    if (busy())
        co_return;
    // Trims the reason and joins runs of spaces, so "  change   for float " becomes "change for
    // float" and a reason of spaces alone is refused.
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

// The approver is asked for on each opening. If the PIN dialog gives no one, or the drawer fails
// to open, the typed reason stays for another try; only a success clears it.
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

// Returns an answer that is not agreed when there is no dialog host, the cashier declines or the
// screen goes away. The ledger is taken by value, so the coroutine keeps its own copy across the
// dialogs. Every currency in it must already have a count.
QCoro::Task<ShiftDrawerController::ShiftEndAnswer> ShiftDrawerController::endShiftAgreed(
    TillLedger counted, qint64 thresholdMinor)
{
    QPointer self(this);
    if (!dialogs())
        co_return {};
    QStringList counts;
    for (const DrawerCash &cash : counted.cash) {
        counts << u"Counted %1 against %2 expected: %3."_s.arg(
            formatMoney(cash.currencyCode, *cash.countedMinor),
            formatMoney(cash.currencyCode, cash.expectedMinor()),
            varianceLabel(cash.currencyCode, *cash.varianceMinor()));
    }
    const bool confirmed = co_await dialogs()->confirm({.title = u"End shift"_s,
        .body = counts.join(u'\n'),
        .cancelLabel = u"Cancel"_s,
        .confirmLabel = u"Print Z-Report and close"_s,
        .detail = u"The till closes for this shift once the Z-Report has printed."_s});
    // Both the controller and its dialogs may have gone while the question was open. self is
    // tested first because dialogs() is a call on the controller.
    if (!confirmed || !self || !dialogs())
        co_return {};
    // A count that needs no approval is agreed without an approver, so the caller must look at
    // agreed and not take a missing approver for a refusal.
    if (!countNeedsApproval(counted, thresholdMinor))
        co_return {.agreed = true};
    // A PIN dialog that returns no one stops the close, although the cashier has already confirmed
    // it.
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
    // Without a notice from the reprint nothing is shown.
    if (self && notice)
        showNotice(*notice);
}

// Turns an event into one line for the list. A payload that cannot be parsed or is not an object
// gives the bare event type, as does a type not handled here, so a damaged event still gets a row.
QString ShiftDrawerController::outboxSummary(const OutboxEvent &event, const TillLedger &ledger)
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
        const auto returnId = payload.find("returnId");
        const QString id = returnId != payload.end() && returnId->is_string()
            ? QString::fromStdString(returnId->get<std::string>())
            : QString();
        // The return is looked up in the ledger first because its entry knows the currency and
        // payment methods of the refund, so the row can show the amount as it was handed back.
        for (const TillEntry &entry : ledger.entries) {
            if (entry.kind == TillEntry::Kind::refund && entry.id == id)
                return u"Return %1 · %2"_s.arg(
                    formatMoney(entry.currencyCode, entry.amountMinor), methodsText(entry));
        }
        // A return outside this ledger: the event carries its total at base value only.
        const auto total = payload.find("totalMinor");
        // The total is accepted as a JSON integer or as text, so 1250 and "1250" give the same
        // amount in minor units. A total that is missing or unreadable is shown as zero.
        std::optional<qint64> minor;
        if (total != payload.end() && total->is_number_integer())
            minor = total->get<qint64>();
        else if (total != payload.end() && total->is_string())
            minor = parseDecimalInteger(QString::fromStdString(total->get<std::string>()));
        return u"Return "_s + formatMoney(ledger.baseCurrency, minor.value_or(0));
    }
    if (event.type == EventType::drawerOpened)
        return u"Till opened"_s;
    if (event.type == EventType::drawerClosed)
        return u"Till closed"_s;
    return event.type;
}
