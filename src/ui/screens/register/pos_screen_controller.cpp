#include "pos_screen_controller.h"

#include "cart_hold.h"
#include "data/database.h"
#include "data/pos_repository.h"
#include "data/session.h"
#include "domain/sale_completion.h"
#include "interface_context.h"
#include "services/cash_drawer.h"
#include "utils/money.h"

using namespace Qt::StringLiterals;

namespace {

QString plural(qint64 count, const char *one, const char *many)
{
    return QString::number(count) + u' ' + QLatin1String(count == 1 ? one : many);
}

const QString kTotalTooLarge
    = u"The cart's total would be too large to record. Sell these items in separate sales."_s;

QString paymentLabel(const SplitPaymentResult &payment)
{
    if (payment.payments.size() == 1)
        return paymentMethodName(payment.payments.first().method);
    QStringList words;
    for (const PaymentLine &line : payment.payments)
        words.append(paymentMethodWord(line.method));
    return words.join(u'+');
}

// Tells the back office about a sale once the register has moved on; what that adds reaches
// the window's notices, whichever screen is shown by then. The state outlives every screen.
QCoro::Task<> reportFollowUp(AppState &state, QPointer<NoticeQueue> notices, CompletedSale sale)
{
    const QString notice = followUpNotice(co_await followUpSale(state, std::move(sale)));
    if (notices && !notice.isEmpty())
        notices->show(notice);
}

void tellBackOffice(AppState &state, NoticeQueue *notices, CompletedSale sale)
{
    reportFollowUp(state, notices, std::move(sale));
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
}

void PosScreenController::setCart(RegisterCartModel *cart)
{
    if (cart && cart == m_cart)
        return;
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
    if (m_searchText.isEmpty())
        return u"Fast-moving catalog · %1 products"_s.arg(m_catalog->size());
    const int matches = m_products.rowCount();
    return u"%1 for “%2”"_s.arg(plural(matches, "result", "results"), m_searchText);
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
    const std::optional<qint64> total = cart()->totalMinor();
    return total ? formatMoney(m_catalog->baseCurrency(), *total) : u"—"_s;
}

bool PosScreenController::fitsEveryCurrency(std::optional<qint64> totalMinor) const
{
    if (!totalMinor)
        return false;
    const std::optional<Currency> alt = m_catalog->altCurrency();
    return !alt || fromBaseMinorChecked(*totalMinor, alt->rateToBase).has_value();
}

QString PosScreenController::cartSummary() const
{
    if (cart()->isEmpty())
        return {};
    return plural(cart()->units(), "item", "items") + u" · "_s
        + plural(cart()->entries().size(), "line", "lines");
}

void PosScreenController::setPendingRecall(const QVariant &snapshot)
{
    if (snapshot == m_pendingRecall)
        return;
    m_pendingRecall = snapshot;
    Q_EMIT pendingRecallChanged();
    if (m_started)
        applyPendingRecall();
}

void PosScreenController::start()
{
    m_started = true;
    launch(load());
    applyPendingRecall();
}

void PosScreenController::applyPendingRecall()
{
    if (!m_pendingRecall.canConvert<HeldCartSnapshot>())
        return;
    const auto snapshot = m_pendingRecall.value<HeldCartSnapshot>();
    if (snapshot.lines.isEmpty() || snapshot == m_appliedRecall)
        return;
    m_appliedRecall = snapshot;
    // The cart takes the products and quantities only: prices and descriptions come from
    // today's catalog, and checkout checks the quantities against today's stock.
    cart()->clear();
    for (const CartLine &line : snapshot.lines)
        cart()->setQuantity(line.productId, line.quantity);
    Q_EMIT recallTaken();
    showNotice(u"Recalled \"%1\" to the register."_s.arg(snapshot.label));
}

QCoro::Task<> PosScreenController::load()
{
    QPointer self(this);
    // One closure builds the whole catalog where the rows are read: a large catalog never
    // passes through full row records, and the window keeps drawing meanwhile.
    auto catalog = std::make_shared<const RegisterCatalog>(co_await state().database().run(
        [branchId = state().session().branchId()](
            SQLite::Database &db) { return RegisterCatalog::read(db, branchId); }));
    if (self)
        showCatalog(std::move(catalog));
}

void PosScreenController::showCatalog(std::shared_ptr<const RegisterCatalog> catalog)
{
    m_catalog = std::move(catalog);
    cart()->setCatalog(m_catalog);
    m_products.setCatalog(m_catalog);
    m_loaded = true;
    Q_EMIT catalogChanged();
    Q_EMIT productsShownChanged();
}

void PosScreenController::addProduct(const QString &productId)
{
    // A sold-out product has nothing to give; one whose stock is all in the cart says so, as
    // the cart's "+" does.
    if (m_catalog->stockOf(productId) >= 1)
        adjustQty(productId, 1);
}

void PosScreenController::adjustQty(const QString &productId, int step)
{
    const qint64 quantity = cart()->quantityOf(productId);
    const qint64 stock = m_catalog->stockOf(productId);
    if (step > 0 && quantity >= stock) {
        const RegisterProduct *product = m_catalog->product(productId);
        showNotice(
            u"%1 only has %2 in stock."_s.arg(product ? product->sku : productId).arg(stock));
        return;
    }
    if (step > 0 && !fitsEveryCurrency(cart()->totalWith(productId, quantity + step))) {
        showNotice(kTotalTooLarge);
        return;
    }
    cart()->setQuantity(productId, quantity + step);
}

void PosScreenController::submitSearch()
{
    const QString code = m_searchText.trimmed();
    if (code.isEmpty())
        return;
    const QList<int> scanned = m_catalog->productsWithSku(code);
    // Several products sharing a code stay listed for a tap; anything else clears the field
    // for the next scan, which must not land behind a code nobody knows.
    if (scanned.size() > 1)
        return;
    if (scanned.isEmpty())
        showNotice(u"No product with code %1"_s.arg(code));
    else
        adjustQty(m_catalog->at(scanned.first()).id, 1);
    setSearchText({});
}

void PosScreenController::checkout()
{
    if (!busy() && !cart()->isEmpty())
        launch(whileBusy(runCheckout()));
}

void PosScreenController::holdSale()
{
    if (!busy() && !cart()->isEmpty())
        launch(whileBusy(runHold()));
}

QCoro::Task<> PosScreenController::checkoutNow()
{
    if (!busy() && !cart()->isEmpty())
        co_await whileBusy(runCheckout());
}

QCoro::Task<> PosScreenController::holdSaleNow()
{
    if (!busy() && !cart()->isEmpty())
        co_await whileBusy(runHold());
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

QCoro::Task<> PosScreenController::runCheckout()
{
    QPointer self(this);
    if (const std::optional<QString> reason = unsellableReason()) {
        showNotice(*reason);
        co_return;
    }
    for (const RegisterCartModel::Entry &entry : cart()->entries()) {
        const qint64 stock = m_catalog->stockOf(entry.productId);
        if (entry.quantity > stock) {
            showNotice(u"%1 only has %2 in stock. Refresh stock or reduce quantity."_s
                           .arg(m_catalog->product(entry.productId)->sku)
                           .arg(stock));
            co_return;
        }
    }
    if (!dialogs())
        co_return;

    // The sale is made of what was shown when the cashier took payment.
    const std::shared_ptr<const RegisterCatalog> catalog = m_catalog;
    const qint64 totalMinor = *cart()->totalMinor();
    const QString baseCurrency = catalog->baseCurrency();
    const std::optional<Currency> alt = catalog->altCurrency();
    PaymentRequest request{.dueMinor = totalMinor, .baseCurrency = baseCurrency};
    if (alt) {
        request.altCurrency = alt->code;
        request.altRateText = alt->rateToBase;
    }
    const std::optional<SplitPaymentResult> payment
        = co_await dialogs()->showPaymentDialog(request);
    if (!payment || !self)
        co_return;

    const QString rateText
        = payment->currencyCode != baseCurrency && alt && !alt->rateToBase.isEmpty()
        ? alt->rateToBase
        : QString::number(kRateScale);
    QList<SalePaymentInput> payments;
    for (const PaymentLine &line : payment->payments)
        payments.append({paymentMethodWord(line.method), line.amountMinor});
    AppState &app = state();
    const QPointer<RegisterCartModel> soldCart = cart();
    // The sale and its receipt run to their end even if this screen goes away meanwhile.
    const CompletedSale sold = co_await completeSale(app,
        {.lines = cart()->lines(),
            .totalMinor = totalMinor,
            .baseCurrency = baseCurrency,
            .currencyCode = payment->currencyCode,
            .rateText = rateText,
            .payments = payments,
            .tenderedMinor = payment->tenderedMinor,
            .taxMinor = taxContained(totalMinor, app.defaultVatPercent())});
    // The cart is the session's: it is emptied even when the register is no longer shown.
    if (soldCart)
        soldCart->clear();
    tellBackOffice(app, notices(), sold);
    if (!self)
        co_return;
    Q_EMIT outboxChanged();
    showNotice((sold.printFailure ? u"Sale recorded — receipt not printed: "_s + *sold.printFailure
                                  : completionNotice(*payment, sold.printed))
        + drawerFailureNotice(sold.drawerFailure, sold.printFailure));
    co_await load();
}

QCoro::Task<> PosScreenController::runHold()
{
    QPointer self(this);
    if (const std::optional<QString> reason = unsellableReason()) {
        showNotice(*reason);
        co_return;
    }
    co_await holdCart(state(), cart());
    if (self)
        showNotice(u"Sale held — recall from Held Sales."_s);
}

qint64 PosScreenController::taxContained(qint64 totalMinor, double vatPercent)
{
    const double total = static_cast<double>(totalMinor);
    return roundMinor(total - total * 100.0 / (vatPercent + 100.0));
}

QString PosScreenController::completionNotice(
    const SplitPaymentResult &payment, bool receiptPrinted)
{
    return u"Sale complete ("_s + paymentLabel(payment) + u')'
        + (receiptPrinted ? u" — receipt printed."_s : u"."_s);
}
