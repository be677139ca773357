/*
 * Takes a return from finding the sale to recording the refund. A lookup loads one sale with its
 * lines and products and sets each line to all it can still give back; the rows, the refund and
 * the button are worked out from those quantities whenever they are read. Processing copies the
 * selection, asks through up to three dialogs, records the return, then looks the sale up again to
 * start from what is stored. The screen can be destroyed during an await, so coroutines that need
 * members afterwards keep a QPointer to it and test that first.
 */
#include "returns_controller.h"

#include "data/database.h"
#include "data/pos_repository.h"
#include "domain/register_catalog.h"
#include "domain/return_completion.h"
#include "domain/till_activity.h"
#include "domain/till_reconciliation.h"
#include "interface_context.h"
#include "receipt_reprint_action.h"
#include "services/cash_drawer.h"
#include "utils/caught.h"
#include "utils/money.h"
#include "utils/vocabulary.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

QString localWhen(const QDateTime &moment)
{
    // Shown in the terminal's time zone: a sale completed at 23:30 UTC reads 01:30 of the next day
    // at UTC+2.
    return moment.toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s);
}

QString tone(const QString &status)
{
    // A partial return has the tone of a full one, and a status unknown here ends as "other".
    if (status == SaleStatus::returned || status == SaleStatus::partiallyReturned)
        return u"returned"_s;
    return status == SaleStatus::completed ? u"completed"_s : u"other"_s;
}

// "Completed", "Returned", "Partly returned"; a status a later version stores stays its word.
QString statusLabel(const QString &status)
{
    if (status == SaleStatus::completed)
        return u"Completed"_s;
    if (status == SaleStatus::returned)
        return u"Returned"_s;
    if (status == SaleStatus::partiallyReturned)
        return u"Partly returned"_s;
    return status;
}

// Units sold less units already returned: 3 sold and 1 returned leave 2. lookupNow starts each
// line at this number and stepReturn never goes above it.
qint64 returnable(const SaleLine &line)
{
    return line.quantity - line.returnedQuantity;
}

// What the customer paid, in the currency they paid in.
QString paidText(const Sale &sale)
{
    // The total is kept in base units and converted at the rate stored with the sale, not at
    // today's.
    return formatMoney(sale.currencyCode, fromBaseMinor(sale.totalMinor, sale.exchangeRate));
}

const QString kRefundTooLarge = u"This refund's total is too large to record."_s;

} // namespace

// The form QML can construct, with the state taken from the interface context; the other
// constructor lets the caller supply it.
ReturnsController::ReturnsController(QObject *parent)
    : ReturnsController(InterfaceContext::appState(), parent)
{
}

ReturnsController::ReturnsController(AppState &state, QObject *parent)
    : ScreenController(state, parent)
{
}

void ReturnsController::setLookupText(const QString &text)
{
    // The signal below notifies nearly every property here, so unchanged text returns before QML
    // reads them all again.
    if (text == m_lookupText)
        return;
    m_lookupText = text;
    Q_EMIT changed();
}

QVariantList ReturnsController::recentRows() const
{
    QVariantList rows;
    for (const Sale &sale : m_recent) {
        // The short id has as many characters as a typed reference, while "id" keeps the whole one
        // for lookup and reprint.
        rows.append(QVariantMap{{u"id"_s, sale.id}, {u"when"_s, localWhen(sale.completedAt)},
            {u"shortId"_s, sale.id.left(8) + u'…'}, {u"amount"_s, paidText(sale)},
            {u"returned"_s, sale.status == SaleStatus::returned},
            {u"selected"_s, m_sale && m_sale->id == sale.id}});
    }
    return rows;
}

QVariantMap ReturnsController::saleView() const
{
    if (!m_sale)
        return {};
    // Counts lines, not units: a single line of 5 units reads "1 item".
    const qsizetype count = m_lines.size();
    const bool returned = m_sale->status == SaleStatus::returned;
    QString notice;
    if (returned)
        notice = u"This invoice was fully returned and cannot be processed again."_s;
    else if (m_sale->status == SaleStatus::partiallyReturned)
        notice = u"Partial return already recorded. Select remaining quantities below."_s;
    return {{u"id"_s, m_sale->id}, {u"status"_s, statusLabel(m_sale->status)},
        {u"returned"_s, returned}, {u"tone"_s, tone(m_sale->status)},
        {u"completed"_s, u"Completed "_s + localWhen(m_sale->completedAt)},
        {u"total"_s, paidText(*m_sale)},
        {u"summary"_s,
            u"%1 item%2 · Refund %3"_s.arg(count)
                .arg(count == 1 ? QString() : u"s"_s)
                .arg(refundText())},
        {u"notice"_s, notice}};
}

QVariantList ReturnsController::lineRows() const
{
    QVariantList rows;
    if (!m_sale)
        return rows;
    const bool steppers = canReturn();
    for (const SaleLine &line : m_lines) {
        // A product that was not loaded still gets its row: its id stands in for the description
        // and the SKU is left out.
        const auto product = m_products.constFind(line.productId);
        const bool known = product != m_products.cend();
        QStringList details;
        if (known)
            details.append(product->sku);
        details.append(u"Sold %1"_s.arg(line.quantity));
        if (line.returnedQuantity > 0)
            details.append(u"Returned %1"_s.arg(line.returnedQuantity));
        if (line.serialNumber)
            details.append(u"Serial "_s + *line.serialNumber);
        const qint64 chosen = returnQuantity(line.id);
        // Follows the chosen quantity, not the sold one: 2 chosen at 500 minor units give 1000. A
        // product too large for 64 bits has no value and shows as a dash.
        LinesTotal amount;
        amount.add(chosen, line.unitPriceMinor);
        rows.append(QVariantMap{{u"lineId"_s, line.id},
            {u"description"_s, known ? product->description : line.productId},
            {u"details"_s, details.join(u" · "_s)},
            // Priced in the base currency, as the sale's receipt prints its lines.
            {u"amount"_s, amount.value() ? formatMoney(m_baseCurrency, *amount.value()) : u"—"_s},
            {u"serial"_s, line.serialNumber.has_value()}, {u"quantity"_s, chosen},
            {u"stepper"_s, steppers && returnable(line) > 0}, {u"canLower"_s, chosen > 0},
            {u"canRaise"_s, chosen < returnable(line)}});
    }
    return rows;
}

// True lets the refund go on. The arguments are taken by value because they are used again after
// the ledger has been awaited.
QCoro::Task<bool> ReturnsController::drawerCoversRefund(
    QString currencyCode, QList<RefundShare> shares)
{
    QPointer self(this);
    qint64 cash = 0;
    for (const RefundShare &share : shares) {
        // Only cash leaves the drawer, so other payment methods are not counted; the sum stops at
        // the limit instead of wrapping round.
        if (isCash(share.method))
            cash = saturatedSum(cash, share.amountMinor);
    }
    // Without an open till nobody knows what the drawer holds.
    const std::optional<DrawerSession> till = state().drawerSession();
    if (!cash || !till)
        co_return true;
    const TillLedger ledger
        = co_await readTillLedger(state().database(), till, QDateTime::currentDateTimeUtc());
    // No question means the ledger covers this cash in the sale's currency.
    const std::optional<QString> question = refundBeyondDrawerQuestion(ledger, currencyCode, cash);
    if (!question)
        co_return true;
    // The screen or its dialog host may have gone while the ledger was read. With nobody to ask,
    // the refund does not go ahead.
    if (!self || !dialogs())
        co_return false;
    co_return co_await dialogs()->confirm({.title = u"Check the drawer"_s,
        .body = *question,
        .cancelLabel = u"Cancel"_s,
        .confirmLabel = u"Refund anyway"_s,
        .detail = u"Cash may have been taken out, or the refund may be in the wrong currency."_s});
}

std::optional<qint64> ReturnsController::refundTotalMinor() const
{
    // Two units at 1250 and one at 300 make 2800; a line set to 0 adds nothing.
    LinesTotal total;
    for (const SaleLine &line : m_lines)
        total.add(returnQuantity(line.id), line.unitPriceMinor);
    return total.value();
}

QList<RefundShare> ReturnsController::refunds() const
{
    const std::optional<qint64> total = refundTotalMinor();
    return m_sale && total ? refundShares(*m_sale, *total) : QList<RefundShare>();
}

QString ReturnsController::refundText() const
{
    // refunds() gives an empty list both without a sale and for a total that does not fit, so both
    // cases are caught here and shown as a dash.
    if (!m_sale || !refundTotalMinor())
        return u"—"_s;
    return formatMoney(m_sale->currencyCode, refundHandedBack(refunds()));
}

bool ReturnsController::canReturn() const
{
    // A total too large to record stays offered, so that pressing the button says why not.
    const std::optional<qint64> total = refundTotalMinor();
    // A fully returned sale or an unknown status is refused, and so is a total of zero, as when no
    // units are chosen.
    return m_sale
        && (m_sale->status == SaleStatus::completed
            || m_sale->status == SaleStatus::partiallyReturned)
        && (!total || *total > 0);
}

void ReturnsController::start()
{
    refreshRecent();
}

void ReturnsController::refreshRecent()
{
    launch(loadRecent());
}

void ReturnsController::lookup(const QString &saleId)
{
    launch(lookupNow(saleId));
}

void ReturnsController::processReturn()
{
    launch(processReturnNow());
}

void ReturnsController::reprintReceipt(const QString &saleId)
{
    launch(reprintReceiptNow(saleId));
}

// The id is a copy because launch returns at the first suspension, when the string the caller
// referred to may no longer exist.
QCoro::Task<> ReturnsController::reprintReceiptNow(QString saleId)
{
    QPointer self(this);
    const std::optional<QString> notice = co_await reprintWithApproval(state(), dialogs(), saleId);
    if (self && notice)
        showNotice(*notice);
}

QCoro::Task<> ReturnsController::loadRecent()
{
    QPointer self(this);
    m_loadingRecent = true;
    Q_EMIT changed();
    // Read into a local first, since the member may no longer exist when the await resumes.
    QList<Sale> recent = co_await state().database().recentSales(20);
    if (!self)
        co_return;
    m_recent = std::move(recent);
    m_loadingRecent = false;
    Q_EMIT changed();
}

QString ReturnsController::receiptReference(const QString &typed)
{
    // The whole text must be eight hex digits, with "ref" and at least one space allowed before
    // them. "Ref 1A2B3C4D" gives "1a2b3c4d"; "ref1a2b3c4d" and a full UUID give nothing. Spaces at
    // the ends are not accepted, so lookupNow trims first.
    static const QRegularExpression reference(
        u"^(?:ref\\s+)?([0-9a-f]{%1})$"_s.arg(referenceLength),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = reference.match(typed);
    return match.hasMatch() ? match.captured(1).toLower() : QString();
}

QCoro::Task<> ReturnsController::lookupNow(QString saleId)
{
    QPointer self(this);
    QString id = (saleId.isEmpty() ? m_lookupText : saleId).trimmed();
    // Blank input stops before anything is cleared, so the sale on screen stays.
    if (id.isEmpty())
        co_return;
    if (!saleId.isEmpty())
        m_lookupText = saleId;
    // The old selection goes before the first await. Without a sale canReturn is false, so the
    // previous invoice cannot be returned while the search runs.
    m_lookingUp = true;
    m_lookupError.clear();
    m_sale.reset();
    m_lines.clear();
    m_quantities.clear();
    Q_EMIT changed();

    AppDatabase &database = state().database();
    // Tried in turn: the full id, a reference, then a serial number. The first to find a sale
    // wins.
    std::optional<Sale> sale = co_await database.saleById(id);
    // A receipt's "Ref" line: the sale id's first characters, typed instead of scanned.
    const QString reference = receiptReference(id);
    QStringList referenced;
    if (!sale && !reference.isEmpty()) {
        // Two matches are enough to know that a reference is ambiguous, so no more are requested.
        referenced = co_await database.saleIdsStartingWith(reference, 2);
        if (referenced.size() == 1) {
            // The lines and products are read by this id further down, so the reference has to
            // give way to the full one.
            id = referenced.first();
            sale = co_await database.saleById(id);
        }
    }
    // The serial number on a unit's box finds the sale that sold it.
    if (!sale && referenced.size() < 2) {
        if (std::optional<SerialSale> sold = co_await database.latestSaleOfSerial(id)) {
            id = sold->sale.id;
            sale = std::move(sold->sale);
        }
    }
    // One test is enough for all the searches above, as no member is touched between them.
    if (!self)
        co_return;
    if (!sale) {
        m_lookingUp = false;
        m_lookupError = reference.isEmpty()
            ? u"No local sale has that invoice UUID or serial number."_s
            : referenced.isEmpty()
            ? u"No local sale has the reference %1."_s.arg(reference)
            : u"The reference %1 matches more than one local sale: scan the receipt's QR code "
              "or enter the full invoice UUID."_s.arg(reference);
        Q_EMIT changed();
        co_return;
    }
    // All three reads end in locals before any member changes, so QML never sees the new sale with
    // only part of its data.
    QList<SaleLine> lines = co_await database.linesForSale(id);
    const QList<Product> products = co_await database.productsOfSale(id);
    const QString baseCurrency = baseCurrencyOf(co_await database.allCurrencies());
    if (!self)
        co_return;
    m_baseCurrency = baseCurrency;
    m_products.clear();
    for (const Product &product : products)
        m_products.insert(product.id, product);
    // Kept by line, not by product, so two lines of the same product are chosen separately. A line
    // of 3 with 1 returned starts at 2.
    for (const SaleLine &line : lines)
        m_quantities.insert(line.id, returnable(line));
    m_sale = std::move(sale);
    m_lines = std::move(lines);
    m_lookingUp = false;
    Q_EMIT changed();
}

void ReturnsController::stepReturn(const QString &lineId, int step)
{
    for (const SaleLine &line : std::as_const(m_lines)) {
        if (line.id == lineId) {
            // At 2 of 2 a step of +1 stays at 2, and at 0 a step of -1 stays at 0. std::clamp
            // needs its upper bound to be no less than 0, so a line must not have more units
            // returned than sold.
            m_quantities.insert(
                lineId, std::clamp(returnQuantity(lineId) + step, qint64(0), returnable(line)));
            Q_EMIT changed();
            return;
        }
    }
}

void ReturnsController::clearSelection()
{
    // The products may stay: rows are built from the lines, and the next lookup replaces them.
    m_sale.reset();
    m_lines.clear();
    m_quantities.clear();
    m_lookupError.clear();
    m_lookupText.clear();
    Q_EMIT changed();
}

QList<ReturnLineInput> ReturnsController::returnLines() const
{
    QList<ReturnLineInput> inputs;
    for (const SaleLine &line : m_lines) {
        // Lines set to 0 are left out, so the count in the confirmation is of lines really coming
        // back.
        if (const qint64 quantity = returnQuantity(line.id); quantity > 0)
            inputs.append({line, quantity});
    }
    return inputs;
}

QCoro::Task<> ReturnsController::processReturnNow()
{
    // canReturn also guarantees the sale that runReturn dereferences without a test, and busy
    // keeps a second press from starting another return.
    if (!busy() && canReturn())
        co_await whileBusy(runReturn());
}

QCoro::Task<> ReturnsController::runReturn()
{
    QPointer self(this);
    // Everything is copied before the first dialog, because a lookup during the awaits can replace
    // the members. What is recorded is then what was confirmed and approved.
    const Sale sale = *m_sale;
    const QList<ReturnLineInput> lines = returnLines();
    const std::optional<qint64> refundMinor = refundTotalMinor();
    // canReturn lets such a total through on purpose, and it is explained here.
    if (!refundMinor) {
        showNotice(kRefundTooLarge);
        co_return;
    }
    const QList<RefundShare> shares = refunds();
    const QString handedBack = formatMoney(sale.currencyCode, refundHandedBack(shares));
    const QHash<QString, Product> products = m_products;
    // The units coming back by serial, so the approver can check them against the boxes.
    QStringList units;
    for (const ReturnLineInput &line : lines) {
        if (line.saleLine.serialNumber)
            units.append(u"S/N "_s + *line.saleLine.serialNumber);
    }
    if (!dialogs())
        co_return;
    const bool confirmed = co_await dialogs()->confirm({.title = u"Confirm return"_s,
        .body = u"Return %1 line(s) for %2?"_s.arg(lines.size()).arg(handedBack)
            + (units.isEmpty() ? QString() : u" "_s + units.join(u", "_s) + u'.'),
        .cancelLabel = u"Cancel"_s,
        .confirmLabel = u"Continue"_s,
        .detail = u"Stock will be restored and a proportional refund will be queued for sync."_s});
    if (!confirmed || !self || !dialogs())
        co_return;
    // Asked before the PIN, so a supervisor is not called for a refund the cashier gives up.
    if (!co_await drawerCoversRefund(sale.currencyCode, shares) || !self || !dialogs())
        co_return;
    const std::optional<Employee> approver = co_await dialogs()->showSupervisorPinDialog(state());
    // Without an approver the return ends here, with nothing recorded.
    if (!approver || !self)
        co_return;

    // The return runs to its end even if this screen goes away meanwhile; only the notice and
    // the fresh read of the invoice need the screen.
    const Caught<CompletedReturn> returned = co_await caught(completeReturn(state(),
        {.approverId = approver->id,
            .productsById = products,
            .lines = lines,
            .sale = sale,
            .drawerSessionId = state().drawerSession() ? std::optional(state().drawerSession()->id)
                                                       : std::nullopt}));
    if (!self)
        co_return;
    // The failure comes back as a value, so it can be shown with its own prefix and the reads
    // below are skipped.
    if (returned.failure) {
        showNotice(u"Return failed: "_s + failureText(returned.failure));
        co_return;
    }
    // Read again whatever the printer did, so that the same units are never offered twice.
    const QString recorded = u"Return recorded: hand back %1"_s.arg(
        formatMoney(sale.currencyCode, refundHandedBack(returned.value->refunds)));
    // A printer or drawer failure does not undo the return; it is only added to the notice.
    showNotice((returned.value->printFailure
                       ? recorded + u" — receipt not printed: "_s + *returned.value->printFailure
                       : recorded + u". Stock restored and refund queued for sync."_s)
        + drawerFailureNotice(returned.value->drawerFailure, returned.value->printFailure));
    // Brings the new returned quantities; the recent list follows because its rows show each
    // sale's status.
    co_await lookupNow(sale.id);
    if (self)
        co_await loadRecent();
}
