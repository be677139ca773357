/*
 * Lists the held sales from the repository and either moves one back to the register or deletes
 * it. The public calls launch coroutines; a completed recall or removal ends in load(), which
 * refills m_heldSales, the list that rows() and find() read. A recall first settles what becomes
 * of the cart being built, then reads the held cart, deletes its record and emits recalled(). The
 * controller may be destroyed during a co_await, so the coroutines keep a QPointer to it and test
 * that before using members again.
 */
#include "held_sales_controller.h"

#include "data/pos_repository.h"
#include "interface_context.h"
#include "register/cart_hold.h"
#include "utils/money.h"

using namespace Qt::StringLiterals;

HeldSalesController::HeldSalesController(QObject *parent)
    : HeldSalesController(InterfaceContext::appState(), parent)
{
}

HeldSalesController::HeldSalesController(AppState &state, QObject *parent)
    : ScreenController(state, parent)
{
}

QVariantList HeldSalesController::rows() const
{
    QVariantList rows;
    for (const HeldSale &sale : m_heldSales) {
        rows.append(QVariantMap{{u"id"_s, sale.id}, {u"label"_s, sale.label},
            {u"subtitle"_s,
                formatWhen(sale.createdAt) + u" · "_s
                    + formatMoney(sale.currencyCode, sale.totalMinor)}});
    }
    return rows;
}

void HeldSalesController::start()
{
    refresh();
}

void HeldSalesController::refresh()
{
    launch(load());
}

void HeldSalesController::recall(const QString &heldSaleId)
{
    launch(recallNow(heldSaleId), u"Could not recall the sale: "_s);
}

void HeldSalesController::remove(const QString &heldSaleId)
{
    launch(removeNow(heldSaleId));
}

QCoro::Task<> HeldSalesController::load()
{
    QPointer self(this);
    m_loading = true;
    Q_EMIT changed();
    const std::optional<Employee> &cashier = state().cashier();
    QList<HeldSale> heldSales = co_await state().repository().listHeldSales(
        cashier ? std::optional(cashier->id) : std::nullopt);
    if (!self)
        co_return;
    m_heldSales = std::move(heldSales);
    m_loading = false;
    Q_EMIT changed();
}

// The id is taken by value because the coroutine can outlive the reference that recall() was
// given.
QCoro::Task<> HeldSalesController::recallNow(QString heldSaleId)
{
    QPointer self(this);
    const HeldSale *row = find(heldSaleId);
    if (!row || !co_await makeRoomFor(row->label) || !self)
        co_return;
    PosRepository &repository = state().repository();
    const std::optional<HeldCartSnapshot> cart = co_await repository.recallHeldSale(heldSaleId);
    if (!cart || !self)
        co_return;
    // Deleted before recalled() goes out: if the deletion throws, the register receives nothing,
    // so the sale cannot be both held and in the cart.
    co_await repository.deleteHeldSale(heldSaleId);
    if (!self)
        co_return;
    Q_EMIT recalled(QVariant::fromValue(*cart));
    showNotice(u"Recalled \"%1\" to the register."_s.arg(cart->label));
    co_await load();
}

QCoro::Task<bool> HeldSalesController::makeRoomFor(QString label)
{
    const QPointer<RegisterCartModel> cart = m_cart;
    if (!cart || cart->isEmpty())
        co_return true;
    // A cart with items is not dropped unasked, so without dialogs the recall is called off.
    if (!dialogs())
        co_return false;
    QPointer self(this);
    const qint64 units = cart->units();
    // One unit reads "1 item", three read "3 items". The suffix and the label go in through a
    // single arg() call, so a "%1" inside a label stays as it is.
    const ConfirmAnswer answer = co_await dialogs()->ask({.title = u"Replace the current sale?"_s,
        .body = u"The cart holds %1 item%2. Hold it to recall later, or replace it with \"%3\"?"_s
                    .arg(units)
                    .arg(units == 1 ? QString() : u"s"_s, label),
        .cancelLabel = u"Cancel"_s,
        .confirmLabel = u"Hold and recall"_s,
        .alternativeLabel = u"Replace"_s});
    // The cart may have gone while the question was open, hence the second test of it.
    if (!self || !cart || answer == ConfirmAnswer::dismissed)
        co_return false;
    if (answer == ConfirmAnswer::confirmed)
        co_await holdCart(state(), cart);
    else
        cart->clear();
    co_return self != nullptr;
}

QCoro::Task<> HeldSalesController::removeNow(QString heldSaleId)
{
    QPointer self(this);
    const HeldSale *row = find(heldSaleId);
    if (!row || !dialogs())
        co_return;
    const bool yes = co_await dialogs()->confirm({.title = u"Delete held sale?"_s,
        .body
        = u"Remove \"%1\" (%2)?"_s.arg(row->label, formatMoney(row->currencyCode, row->totalMinor)),
        .cancelLabel = u"Cancel"_s,
        .confirmLabel = u"Delete"_s});
    if (!yes || !self)
        co_return;
    co_await state().repository().deleteHeldSale(heldSaleId);
    if (self)
        co_await load();
}

// Points into m_heldSales, so the result holds only until load() replaces the list; callers take
// what they need from it before the first wait. Null for an unknown id.
const HeldSale *HeldSalesController::find(const QString &heldSaleId) const
{
    for (const HeldSale &sale : m_heldSales) {
        if (sale.id == heldSaleId)
            return &sale;
    }
    return nullptr;
}

QString HeldSalesController::formatWhen(const QDateTime &moment)
{
    return moment.toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s);
}
