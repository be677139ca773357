/*
 * Runs the register: search text feeds the product model, a tap or a scanned code fills the cart,
 * and a checkout or a hold empties it. Product facts are looked up in the catalog first and in the
 * product model second, and refreshProducts() reads both anew from the database. Increases made by
 * the cashier pass canHold(), which tests stock and total; a recalled cart skips it, so checkout
 * tests again. The longer coroutines carry a Guard and ask it after a wait whether the screen
 * still exists, while a sale already being recorded finishes without it.
 */
#include "pos_screen_controller.h"

#include "cart_hold.h"
#include "data/database.h"
#include "data/pos_repository.h"
#include "data/session.h"
#include "domain/catalog_pages.h"
#include "domain/sale_completion.h"
#include "interface_context.h"
#include "services/cash_drawer.h"
#include "utils/freed_heap.h"
#include "utils/money.h"

using namespace Qt::StringLiterals;

namespace {

QString plural(qint64 count, const char *one, const char *many)
{
    return QString::number(count) + u' ' + QLatin1String(count == 1 ? one : many);
}

// "GRO-1 is out of stock." or "GRO-1 only has 3 in stock.", each followed by its advice.
QString shortOfStock(const QString &sku, qint64 stock, const QString &outAdvice = {},
    const QString &shortAdvice = {})
{
    // The advice follows the full stop directly, so a caller's text starts with a space of its
    // own.
    if (stock <= 0)
        return u"%1 is out of stock.%2"_s.arg(sku, outAdvice);
    return u"%1 only has %2 in stock.%3"_s.arg(sku).arg(stock).arg(shortAdvice);
}

const QString kTotalTooLarge
    = u"The cart's total would be too large to record. Sell these items in separate sales."_s;

QString paymentLabel(const SplitPaymentResult &payment)
{
    QStringList names;
    for (const PaymentLine &line : payment.payments)
        names.append(paymentMethodName(line.method));
    return names.join(u" + "_s);
}

// Tells the back office about a sale once the register has moved on; what that adds reaches
// the window's notices, whichever screen is shown by then. The state outlives every screen.
QCoro::Task<> reportFollowUp(AppState &state, QPointer<NoticeQueue> notices, CompletedSale sale)
{
    // The sale was taken by value, so it lives in this coroutine's frame and outlasts the checkout
    // that started it.
    const QString notice = followUpNotice(co_await followUpSale(state, std::move(sale)));
    if (notices && !notice.isEmpty())
        notices->show(notice);
}

void tellBackOffice(AppState &state, NoticeQueue *notices, CompletedSale sale)
{
    // A QCoro task starts at once and goes on after its handle is dropped, so the checkout does
    // not wait for the back office.
    reportFollowUp(state, notices, std::move(sale));
}

// A slip of the finger ("20" typed twice reads "2020") would hand back a fortune in change and
// print it: the cashier confirms such an amount before the sale is recorded.
ConfirmRequest tenderedQuestion(const SplitPaymentResult &payment)
{
    const QString &currency = payment.currencyCode;
    // The cash part is worked out as the tendered amount less the change: 202000 tendered with
    // 200000 change reads as 2000 in cash, all in minor units. A missing tendered amount counts as
    // 0.
    const qint64 change = payment.changeMinor();
    return {.title = u"Check the amount tendered"_s,
        .body = u"%1 tendered for %2 in cash. Hand back %3 change?"_s.arg(
            formatMoney(currency, payment.tenderedMinor.value_or(0)),
            formatMoney(currency, payment.tenderedMinor.value_or(0) - change),
            formatMoney(currency, change)),
        .cancelLabel = u"Correct the amount"_s,
        .confirmLabel = u"Hand back change"_s,
        .detail = u"That is more than 100 times the cash it pays."_s};
}

} // namespace

PosScreenController::PosScreenController(QObject *parent)
    : PosScreenController(InterfaceContext::appState(), parent)
{
}

PosScreenController::PosScreenController(AppState &state, QObject *parent)
    : ScreenController(state, parent)
    , m_catalog(std::make_shared<RegisterCatalog>())
{
    setCart(nullptr);
    connect(&m_products, &RegisterProductModel::shownChanged, this, [this] {
        Q_EMIT catalogChanged();
        Q_EMIT productsShownChanged();
    });
    connect(&m_products, &RegisterProductModel::failed, this,
        [this](const QString &text) { showNotice(text); });
}

void PosScreenController::setCart(RegisterCartModel *cart)
{
    // A null cart does not return early, because the constructor passes one to have the steps
    // below connect whatever cart() then supplies.
    if (cart && cart == m_cart)
        return;
    // One cart is watched at a time; without this the former cart would go on emitting cartChanged
    // through this screen.
    disconnect(m_cartWatch);
    m_cart = cart;
    RegisterCartModel *shown = this->cart();
    shown->setCatalog(m_catalog);
    m_products.setCart(shown);
    m_cartWatch
        = connect(shown, &RegisterCartModel::cartChanged, this, &PosScreenController::cartChanged);
    Q_EMIT cartModelChanged();
    Q_EMIT cartChanged();
}

void PosScreenController::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    m_products.setSearchText(text);
    Q_EMIT searchTextChanged();
    Q_EMIT productsShownChanged();
}

QString PosScreenController::resultCaption() const
{
    // Until a large search is counted, the rows read so far say it is at least that many.
    const std::optional<qint64> count = m_products.matchCount();
    if (m_searchText.isEmpty()) {
        if (!m_products.current())
            return u"Fast-moving catalog"_s;
        return count ? u"Fast-moving catalog · %1 products"_s.arg(*count)
                     : u"Fast-moving catalog · %1+ products"_s.arg(m_products.rowCount());
    }
    if (!m_products.current())
        return u"Searching for “%1”…"_s.arg(m_searchText);
    // With 50 rows read and no count yet, this gives "50+ results". A count of 120 gives "120
    // results", or "120+ results" when matchesMore() is true, and a count of 1 gives "1 result".
    const QString matches = !count ? u"%1+ results"_s.arg(m_products.rowCount())
        : m_products.matchesMore() ? u"%1+ results"_s.arg(*count)
                                   : plural(*count, "result", "results");
    return u"%1 for “%2”"_s.arg(matches, m_searchText);
}

QString PosScreenController::emptyTitle() const
{
    return m_searchText.isEmpty() ? u"No products in catalog"_s : u"No matching products"_s;
}

QString PosScreenController::emptySubtitle() const
{
    return m_searchText.isEmpty() ? QString() : u"Try a different SKU or description."_s;
}

QString PosScreenController::totalText() const
{
    return cart()->totalText();
}

bool PosScreenController::fitsEveryCurrency(std::optional<qint64> totalMinor) const
{
    if (!totalMinor)
        return false;
    // The customer may pay in the alternate currency, so the total must also survive conversion at
    // its rate. Without such a currency the base total alone decides.
    const std::optional<Currency> alt = m_catalog->altCurrency();
    return !alt || fromBaseMinorChecked(*totalMinor, alt->rateToBase).has_value();
}

QString PosScreenController::cartSummary() const
{
    if (cart()->isEmpty())
        return {};
    // Units and lines are counted apart: one line of 3 and one line of 1 read "4 items · 2 lines".
    return plural(cart()->units(), "item", "items") + u" · "_s
        + plural(cart()->entries().size(), "line", "lines");
}

void PosScreenController::setPendingRecall(const QVariant &snapshot)
{
    if (snapshot == m_pendingRecall)
        return;
    m_pendingRecall = snapshot;
    Q_EMIT pendingRecallChanged();
    // The property can be set before start(); the snapshot is then only stored, and start()
    // applies it.
    if (m_started)
        applyPendingRecall();
}

void PosScreenController::start()
{
    m_started = true;
    launch(load());
    // The recall does not wait for the load to end, and launches a product refresh of its own.
    applyPendingRecall();
}

void PosScreenController::applyPendingRecall()
{
    if (!m_pendingRecall.canConvert<HeldCartSnapshot>())
        return;
    const auto snapshot = m_pendingRecall.value<HeldCartSnapshot>();
    // A snapshot equal to the one last applied is skipped, so a repeated property change does not
    // overwrite what the cashier has done to the cart since.
    if (snapshot.lines.isEmpty() || snapshot == m_appliedRecall)
        return;
    m_appliedRecall = snapshot;
    // The cart takes the products and quantities only: prices and descriptions come from
    // today's catalog, and checkout checks the quantities against today's stock.
    cart()->clear();
    for (const CartLine &line : snapshot.lines) {
        // Only products that the list has loaded can be copied into the catalog now; the refresh
        // launched at the end looks up the whole cart.
        if (const RegisterProduct *shown = m_products.product(line.productId))
            m_catalog->remember(RegisterProduct(*shown));
        if (line.serialNumber)
            cart()->addUnit(line.productId, *line.serialNumber);
        else
            cart()->setQuantity(line.productId, line.quantity);
    }
    // A receiver may clear the pending recall during this signal. The local copy of the snapshot
    // still has the label for the notice.
    Q_EMIT recallTaken();
    showNotice(u"Recalled \"%1\" to the register."_s.arg(snapshot.label));
    launch(refreshProducts(cartProductIds()));
}

QCoro::Task<> PosScreenController::load()
{
    // The Guard travels by value into the coroutine's frame, which can then ask whether the screen
    // still exists instead of relying on this after a wait.
    return load(Guard(this));
}

QCoro::Task<> PosScreenController::load(Guard<PosScreenController> guard)
{
    // Nothing has suspended yet, so the first use of the guard needs no test; after the wait it
    // does.
    QList<Currency> currencies = co_await guard.alive()->state().database().allCurrencies();
    PosScreenController *self = guard.alive();
    if (!self)
        co_return;
    // The currencies go in first, because the product model is opened with the base currency the
    // catalog takes from them.
    self->m_catalog->setCurrencies(std::move(currencies));
    self->m_products.open(&self->state().database(), self->state().session().branchId(),
        self->m_catalog->baseCurrency());
    co_await self->refreshProducts(self->cartProductIds());
}

QCoro::Task<> PosScreenController::refreshProducts(QStringList productIds)
{
    return refreshProducts(Guard(this), std::move(productIds));
}

QCoro::Task<> PosScreenController::refreshProducts(
    Guard<PosScreenController> guard, QStringList productIds)
{
    if (productIds.isEmpty())
        co_return;
    AppState &state = guard.alive()->state();
    // The job holds copies of the branch id and the product ids and is handed its database, so it
    // touches nothing of the screen while it runs.
    const QList<RegisterProduct> read = co_await state.database().run(
        [branchId = state.session().branchId(), productIds](
            SQLite::Database &db) { return productsByIds(db, branchId, productIds); });
    PosScreenController *self = guard.alive();
    if (!self)
        co_return;
    // The requested ids go along with the rows, because the rows alone would not show which
    // products were not found.
    self->m_catalog->replace(productIds, read);
    self->cart()->setCatalog(self->m_catalog);
    self->m_products.refresh(productIds, read);
}

QStringList PosScreenController::cartProductIds() const
{
    QStringList ids;
    for (const RegisterCartModel::Entry &entry : cart()->entries())
        ids.append(entry.productId);
    ids.removeDuplicates(); // a product sold by serial has a line per unit
    return ids;
}

const RegisterProduct *PosScreenController::knownProduct(const QString &productId) const
{
    // A product that is only listed, and not yet added or scanned, is found in the product model.
    // The pointer comes from one of the two stores, so a caller that waits or changes them copies
    // the product first.
    const RegisterProduct *product = m_catalog->product(productId);
    return product ? product : m_products.product(productId);
}

void PosScreenController::addProduct(const QString &productId)
{
    launch(addProductNow(productId));
}

QCoro::Task<> PosScreenController::addProductNow(QString productId)
{
    // A sold-out product has nothing to give; one whose stock is all in the cart says so, as
    // the cart's "+" does.
    const RegisterProduct *product = knownProduct(productId);
    if (!product || product->stock < 1)
        co_return;
    if (product->requiresSerial)
        co_await addSerialUnit(*product);
    else
        adjustQty(productId, 1);
}

void PosScreenController::adjustQty(const QString &productId, int step)
{
    const RegisterProduct *product = knownProduct(productId);
    // An unknown product takes the quantity path too: canHold() refuses an increase, since its
    // stock counts as 0, while a decrease still goes through.
    if (!product || !product->requiresSerial)
        changeQuantity(productId, cart()->quantityOf(productId) + step);
    else if (step > 0) // a unit comes with its serial, and leaves by its own line (removeLine)
        launch(addSerialUnit(*product));
}

void PosScreenController::removeLine(int row)
{
    // Ignored while a checkout or hold runs: checkout reads the total before the payment dialog
    // and the lines only after it, and the two must agree.
    if (!busy())
        cart()->removeAt(row);
}

// The quantity is the whole amount the cart would hold, not the step. With 3 in stock and 3 in the
// cart, adding one asks for 4 and is refused.
bool PosScreenController::canHold(const QString &productId, qint64 quantity)
{
    const RegisterProduct *product = knownProduct(productId);
    // Callers ask only about increases, so the quantity is at least 1 and an unknown product is
    // refused just below. That is what lets the product be dereferenced after the test.
    const qint64 stock = product ? product->stock : 0;
    if (quantity > stock) {
        showNotice(shortOfStock(product ? product->sku : productId, stock));
        return false;
    }
    m_catalog->remember(RegisterProduct(*product)); // the cart prices it from now on
    if (!fitsEveryCurrency(cart()->totalWith(productId, quantity))) {
        showNotice(kTotalTooLarge);
        return false;
    }
    return true;
}

bool PosScreenController::changeQuantity(const QString &productId, qint64 quantity)
{
    // Only an increase is tested, so a line above the stock can still be brought down in steps:
    // from 10 to 9 passes with 5 in stock.
    if (quantity > cart()->quantityOf(productId) && !canHold(productId, quantity))
        return false;
    cart()->setQuantity(productId, quantity);
    return true;
}

QCoro::Task<> PosScreenController::addSerialUnit(RegisterProduct product)
{
    return addSerialUnit(Guard(this), std::move(product));
}

QCoro::Task<> PosScreenController::addSerialUnit(
    Guard<PosScreenController> guard, RegisterProduct product)
{
    PosScreenController *self = guard.alive();
    if (!self->canHold(product.id, self->cart()->quantityOf(product.id) + 1))
        co_return;
    // The request is kept outside the loop so that the error found in one round is shown when the
    // dialog opens again.
    SerialNumberRequest request{.product = product.sku + u' ' + product.description};
    for (;;) {
        const QPointer<DialogHost> host = self->dialogs();
        if (!host)
            co_return;
        const std::optional<QString> serial = co_await host->askSerialNumber(request);
        self = guard.alive();
        if (!serial || !self)
            co_return;
        // The cart is asked before the sales history, as this needs no database query and a unit
        // in the cart has no sale to be found yet.
        if (self->cart()->hasSerial(*serial)) {
            request.error = u"Serial %1 is already in the cart."_s.arg(*serial);
            continue;
        }
        const std::optional<QString> sold = co_await self->soldSerialReason(*serial);
        self = guard.alive();
        if (!self)
            co_return;
        if (!sold) {
            self->cart()->addUnit(product.id, *serial);
            co_return;
        }
        request.error = *sold;
    }
}

QCoro::Task<std::optional<QString>> PosScreenController::soldSerialReason(QString serialNumber)
{
    // The screen is used only before the wait, so this can finish after the screen has gone; the
    // caller asks its guard afterwards.
    const std::optional<SerialSale> sold
        = co_await state().database().latestSaleOfSerial(serialNumber);
    // The latest sale decides: a unit that was sold and then returned may be sold again.
    if (!sold || sold->returned)
        co_return std::nullopt;
    co_return u"Serial %1 was sold on %2 (Ref %3)."_s.arg(serialNumber,
        sold->sale.completedAt.toLocalTime().toString(u"d MMM"_s), sold->sale.id.left(8));
}

void PosScreenController::setLastLineQuantity()
{
    if (busy())
        return;
    if (cart()->isEmpty()) {
        showNotice(u"The cart is empty: scan or pick a product first."_s);
        return;
    }
    // The search field doubles as the quantity entry: with "12" typed, the last line is set to 12,
    // not raised by 12. An empty field or "12a" does not convert, and 0 is refused along with it.
    bool typed = false;
    const qint64 quantity = m_searchText.trimmed().toLongLong(&typed);
    if (!typed || quantity < 1) {
        showNotice(u"Type the quantity in the search field, then press F2."_s);
        return;
    }
    const RegisterCartModel::Entry &last = cart()->entries().last();
    if (last.serialNumber) {
        showNotice(u"Each unit has a serial number of its own: add them one at a time."_s);
        return;
    }
    // The field is cleared only on success, so a refused quantity stays there to be corrected.
    if (changeQuantity(last.productId, quantity))
        setSearchText({});
}

void PosScreenController::voidLastLine()
{
    if (!busy() && !cart()->isEmpty())
        cart()->removeAt(cart()->entries().size() - 1);
}

void PosScreenController::submitSearch()
{
    launch(submitSearchNow());
}

QCoro::Task<> PosScreenController::submitSearchNow()
{
    return submitSearchNow(Guard(this));
}

QCoro::Task<> PosScreenController::submitSearchNow(Guard<PosScreenController> guard)
{
    // The text is kept both as typed and trimmed: the trimmed code is looked up, while the raw
    // text shows afterwards whether the field has changed during the query.
    const QString typed = guard.alive()->m_searchText;
    const QString code = typed.trimmed();
    if (code.isEmpty())
        co_return;
    AppState &state = guard.alive()->state();
    const QList<RegisterProduct> scanned = co_await state.database().run(
        [branchId = state.session().branchId(), code](
            SQLite::Database &db) { return productsWithSku(db, branchId, code); });
    // Several products sharing a code stay listed for a tap; anything else clears the field
    // for the next scan, which must not land behind a code nobody knows.
    PosScreenController *self = guard.alive();
    if (!self || scanned.size() > 1)
        co_return;
    if (self->m_searchText == typed) // nothing typed since
        self->setSearchText({});
    if (scanned.isEmpty()) {
        self->showNotice(u"No product with code %1"_s.arg(code));
        co_return;
    }
    // The scanned product may not be among the rows of the list, and addProductNow() gives up on a
    // product it cannot find, so it is put in the catalog first.
    self->m_catalog->remember(scanned.first());
    co_await self->addProductNow(scanned.first().id);
}

void PosScreenController::checkout()
{
    // A second press while a sale is being recorded does nothing; it would otherwise start another
    // sale of the same cart.
    if (!busy() && !cart()->isEmpty())
        launch(whileBusy(runCheckout(Guard(this))));
}

void PosScreenController::holdSale()
{
    if (!busy() && !cart()->isEmpty())
        launch(whileBusy(runHold(Guard(this))));
}

QCoro::Task<> PosScreenController::checkoutNow()
{
    if (!busy() && !cart()->isEmpty())
        co_await whileBusy(runCheckout(Guard(this)));
}

QCoro::Task<> PosScreenController::holdSaleNow()
{
    if (!busy() && !cart()->isEmpty())
        co_await whileBusy(runHold(Guard(this)));
}

std::optional<QString> PosScreenController::unsellableReason() const
{
    if (const std::optional<QString> unknown = cart()->unknownProduct()) {
        return u"Product %1 is not in the catalog on this terminal. Remove it from the cart."_s.arg(
            *unknown);
    }
    // Adding refuses it, but a recalled cart can hold more than a till can count.
    if (!fitsEveryCurrency(cart()->totalMinor()))
        return kTotalTooLarge;
    return std::nullopt;
}

QCoro::Task<> PosScreenController::runCheckout(Guard<PosScreenController> guard)
{
    // Checked against the products as they are now, not as they were when shown.
    co_await guard.alive()->refreshProducts(guard.alive()->cartProductIds());
    PosScreenController *self = guard.alive();
    if (!self)
        co_return;
    // Passing this test means that the cart's products are in the catalog and that there is a
    // total, which the stock loop and the payment request below rely on.
    if (const std::optional<QString> reason = self->unsellableReason()) {
        self->showNotice(*reason);
        co_return;
    }
    for (const RegisterCartModel::Entry &entry : self->cart()->entries()) {
        const qint64 stock = self->m_catalog->stockOf(entry.productId);
        // A product sold by serial has one line per unit, so the product's whole quantity is
        // compared rather than the line's: three such lines with 2 in stock are refused at the
        // first.
        if (self->cart()->quantityOf(entry.productId) > stock) {
            self->showNotice(shortOfStock(self->m_catalog->product(entry.productId)->sku, stock,
                u" Remove it from the cart."_s, u" Refresh stock or reduce quantity."_s));
            co_return;
        }
    }
    // A held cart's unit may have been sold from another cart since.
    for (const CartLine &line : self->cart()->lines()) {
        if (!line.serialNumber)
            continue;
        const std::optional<QString> sold = co_await self->soldSerialReason(*line.serialNumber);
        self = guard.alive();
        if (!self)
            co_return;
        if (sold) {
            self->showNotice(*sold + u" Remove it from the cart."_s);
            co_return;
        }
    }
    if (!self->dialogs())
        co_return;

    // The sale is made of what was shown when the cashier took payment.
    const std::shared_ptr<const RegisterCatalog> catalog = self->m_catalog;
    const qint64 totalMinor = *self->cart()->totalMinor();
    const QString baseCurrency = catalog->baseCurrency();
    // The currency is copied before the dialog opens, so the rate the cashier is shown is also the
    // one recorded with the sale.
    const std::optional<Currency> alt = catalog->altCurrency();
    PaymentRequest request{.dueMinor = totalMinor, .baseCurrency = baseCurrency};
    if (alt) {
        request.altCurrency = alt->code;
        request.altRateText = alt->rateToBase;
    }
    const std::optional<SplitPaymentResult> payment
        = co_await askPayment(guard, std::move(request));
    self = guard.alive();
    if (!payment || !self)
        co_return;

    // A payment in the base currency is recorded with kRateScale as its rate, and so is one for
    // which the alternate rate is missing or empty.
    const QString rateText
        = payment->currencyCode != baseCurrency && alt && !alt->rateToBase.isEmpty()
        ? alt->rateToBase
        : QString::number(kRateScale);
    QList<SalePaymentInput> payments;
    for (const PaymentLine &line : payment->payments)
        payments.append({paymentMethodWord(line.method), line.amountMinor});
    // What is needed after the sale is gathered now, with weak pointers to things that may vanish,
    // because self must not be used again until the guard has been asked.
    AppState &app = self->state();
    const QPointer<RegisterCartModel> soldCart = self->cart();
    const QPointer<CustomerDisplayController> display = self->m_customerDisplay;
    const QPointer<NoticeQueue> windowNotices = self->notices();
    // Read before the cart is emptied, which would leave no ids to refresh.
    const QStringList soldIds = self->cartProductIds();
    // The sale and its receipt run to their end even if this screen goes away meanwhile.
    const CompletedSale sold = co_await completeSale(app,
        {.lines = self->cart()->lines(),
            .totalMinor = totalMinor,
            .currencyCode = payment->currencyCode,
            .rateText = rateText,
            .payments = payments,
            .tenderedMinor = payment->tenderedMinor,
            .taxMinor = taxContained(totalMinor, app.defaultVatPercent())});
    // Before the cart empties, so the customer sees the change rather than the idle store.
    if (display)
        display->showPaid(*payment);
    // The cart is the session's: it is emptied even when the register is no longer shown.
    if (soldCart)
        soldCart->clear();
    // Started before the guard is asked, so the back office is told even when the register has
    // gone.
    tellBackOffice(app, windowNotices, sold);
    self = guard.alive();
    if (!self)
        co_return;
    Q_EMIT self->outboxChanged();
    const QString failures = drawerFailureNotice(sold.drawerFailure, sold.printFailure);
    // The sale is already recorded at this point, so a failed receipt or drawer only changes the
    // wording of the notice.
    if (sold.printFailure)
        self->showNotice(
            u"Sale recorded — receipt not printed: "_s + *sold.printFailure + failures);
    else if (!failures.isEmpty())
        self->showNotice(completionNotice(*payment, sold.printed) + failures);
    else // news only until the next sale completes
        self->showNotice(completionNotice(*payment, sold.printed), u"sale complete"_s);
    co_await self->refreshProducts(soldIds); // only what the sale changed
    releaseFreedHeapSoon();
}

QCoro::Task<std::optional<SplitPaymentResult>> PosScreenController::askPayment(
    Guard<PosScreenController> guard, PaymentRequest request)
{
    // When the cashier declines a suspicious amount, the payment dialog opens again with the same
    // request. The loop ends with an accepted payment, a cancelled dialog, or a screen or dialog
    // host that has gone.
    for (;;) {
        const PosScreenController *self = guard.alive();
        const QPointer<DialogHost> host = self ? self->dialogs() : nullptr;
        if (!host)
            co_return std::nullopt;
        std::optional<SplitPaymentResult> payment = co_await host->showPaymentDialog(request);
        // A payment may be returned here although the screen has gone; runCheckout() asks the
        // guard itself before it uses the result.
        if (!payment || !guard.alive() || !payment->tenderedNeedsConfirmation())
            co_return payment;
        if (!host)
            co_return std::nullopt;
        const bool confirmed = co_await host->confirm(tenderedQuestion(*payment));
        if (!guard.alive())
            co_return std::nullopt;
        if (confirmed)
            co_return payment;
    }
}

QCoro::Task<> PosScreenController::runHold(Guard<PosScreenController> guard)
{
    PosScreenController *self = guard.alive();
    // Stock is not compared here: a cart with more than the stock can be held, and checkout tests
    // the quantities once it is recalled.
    if (const std::optional<QString> reason = self->unsellableReason()) {
        self->showNotice(*reason);
        co_return;
    }
    // If holding fails, the exception skips the signal and the notice below, so the cashier is not
    // told that the sale was held.
    co_await holdCart(self->state(), self->cart());
    self = guard.alive();
    if (!self)
        co_return;
    Q_EMIT self->heldSalesChanged();
    self->showNotice(u"Sale held — recall from Held Sales."_s);
}

qint64 PosScreenController::taxContained(qint64 totalMinor, double vatPercent)
{
    // The total already includes the tax, so the net part is total * 100 / (100 + rate) and the
    // tax is the rest: 11500 at 15 percent has a net of 10000 and a tax of 1500. A rate of 0 gives
    // no tax.
    const double total = static_cast<double>(totalMinor);
    return roundMinor(total - total * 100.0 / (vatPercent + 100.0));
}

QString PosScreenController::completionNotice(
    const SplitPaymentResult &payment, bool receiptPrinted)
{
    return u"Sale complete ("_s + paymentLabel(payment) + u')'
        + (receiptPrinted ? u" — receipt printed."_s : u"."_s);
}
