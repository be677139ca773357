#pragma once

// The register: the catalog and the branch's stock from the local database, read a page at a
// time, a cart kept within that stock, and checkout (payment dialog, then the sale completed by the
// terminal: the register is free once the receipt is out, the sync follows in the background) or
// holding the cart for later. It also takes over carts recalled from held sales.

#include "register_cart_model.h"
#include "register_product_model.h"
#include "screens/customer_display_controller.h"
#include "screens/screen_controller.h"
#include "widgets/payment_dialog.h"

#include <QCoroTask>
#include <QVariant>

#include <memory>
#include <optional>

class PosScreenController : public ScreenController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(RegisterProductModel *products READ products CONSTANT)
    // The signed-in session's cart, kept across sections; the register's own until one is set.
    Q_PROPERTY(RegisterCartModel *cart READ cart WRITE setCart NOTIFY cartModelChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    // False until the first load has finished.
    Q_PROPERTY(bool loaded READ loaded NOTIFY catalogChanged)
    Q_PROPERTY(int shownCount READ shownCount NOTIFY productsShownChanged)
    Q_PROPERTY(QString resultCaption READ resultCaption NOTIFY productsShownChanged)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY productsShownChanged)
    Q_PROPERTY(QString emptySubtitle READ emptySubtitle NOTIFY productsShownChanged)
    Q_PROPERTY(QString totalText READ totalText NOTIFY cartChanged)
    // "3 items · 2 lines", empty for an empty cart.
    Q_PROPERTY(QString cartSummary READ cartSummary NOTIFY cartChanged)
    Q_PROPERTY(int cartUnits READ cartUnits NOTIFY cartChanged)
    // The shell's recalled cart (a HeldCartSnapshot), or nothing.
    Q_PROPERTY(QVariant pendingRecall READ pendingRecall WRITE setPendingRecall NOTIFY
            pendingRecallChanged)
    // The window facing the customer, told of each sale's payment; none in some tests.
    Q_PROPERTY(CustomerDisplayController *customerDisplay MEMBER m_customerDisplay NOTIFY
            customerDisplayChanged)

public:
    explicit PosScreenController(QObject *parent = nullptr);
    explicit PosScreenController(AppState &state, QObject *parent = nullptr);

    RegisterProductModel *products() { return &m_products; }
    RegisterCartModel *cart() const { return m_cart ? m_cart.data() : m_ownCart.get(); }
    void setCart(RegisterCartModel *cart);
    const RegisterCatalog &catalog() const { return *m_catalog; }
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    bool loaded() const { return m_products.loaded(); }
    int shownCount() const { return m_products.rowCount(); }
    QString resultCaption() const;
    QString emptyTitle() const;
    QString emptySubtitle() const;
    QString totalText() const;
    QString cartSummary() const;
    int cartUnits() const { return int(cart()->units()); }
    QVariant pendingRecall() const { return m_pendingRecall; }
    void setPendingRecall(const QVariant &snapshot);

    // A tap on a product: one more unit when another is available, the stock notice when all of
    // it is in the cart, nothing for a sold-out product. A product sold by serial number asks
    // for the unit's serial first.
    Q_INVOKABLE void addProduct(const QString &productId);
    QCoro::Task<> addProductNow(QString productId);
    // A step of +1 within stock (a notice when there is none left) or -1; for a product sold by
    // serial number, +1 adds a unit as a tap does, and a unit leaves only by its own line.
    Q_INVOKABLE void adjustQty(const QString &productId, int step);
    // Takes the cart's line at `row` out.
    Q_INVOKABLE void removeLine(int row);
    // The keyboard's quantity key: the number typed in the search field becomes the quantity of
    // the cart's last line, within stock; the field clears once it has.
    Q_INVOKABLE void setLastLineQuantity();
    // The keyboard's void key: the cart's last line goes.
    Q_INVOKABLE void voidLastLine();
    // Enter in the search field: a scanned SKU adds a unit, an unknown code says so; either
    // clears the field. A code several products share stays for the cashier to choose.
    Q_INVOKABLE void submitSearch();
    QCoro::Task<> submitSearchNow();
    Q_INVOKABLE void checkout();
    Q_INVOKABLE void holdSale();

    // Loads the catalog and takes over a recalled cart the shell already holds.
    void start() override;
    // Reads the currencies and the first page of products again, and the cart's products; the
    // cart stays.
    QCoro::Task<> load();
    // Resolve when the action has finished, for tests.
    QCoro::Task<> checkoutNow();
    QCoro::Task<> holdSaleNow();

    // The tax contained in a tax-inclusive total at this percentage, rounded half away from zero.
    static qint64 taxContained(qint64 totalMinor, double vatPercent);
    // "Sale complete (cash) — receipt printed.": shown as soon as the sale is safe; what the
    // back office says follows in a notice of its own.
    static QString completionNotice(const SplitPaymentResult &payment, bool receiptPrinted);

Q_SIGNALS:
    void searchTextChanged();
    void catalogChanged();
    void productsShownChanged();
    void cartChanged();
    void cartModelChanged();
    void pendingRecallChanged();
    void customerDisplayChanged();
    // The recalled cart is in place; the shell may forget it.
    void recallTaken();
    // A sale queued an event; the shell counts its pending events again.
    void outboxChanged();
    // The cart was held; the shell counts the held sales again.
    void heldSalesChanged();

private:
    // The screen's coroutines that wait take a guard instead of `this`: the screen may go while
    // they wait.
    static QCoro::Task<> load(Guard<PosScreenController> guard);
    static QCoro::Task<> submitSearchNow(Guard<PosScreenController> guard);
    static QCoro::Task<> runCheckout(Guard<PosScreenController> guard);
    // The payment dialog until the cashier completes it with a plausible amount tendered, or
    // confirms one that is not; nothing when they cancel.
    static QCoro::Task<std::optional<SplitPaymentResult>> askPayment(
        Guard<PosScreenController> guard, PaymentRequest request);
    static QCoro::Task<> runHold(Guard<PosScreenController> guard);
    // Within stock (a notice when there is not enough) and within what a sale can record.
    bool changeQuantity(const QString &productId, qint64 quantity);
    // Whether the cart may hold this many of the product; a notice says why not.
    bool canHold(const QString &productId, qint64 quantity);
    // Asks for the serial of one more unit until one can be sold or the cashier cancels.
    QCoro::Task<> addSerialUnit(RegisterProduct product);
    static QCoro::Task<> addSerialUnit(Guard<PosScreenController> guard, RegisterProduct product);
    // Why a unit with this serial cannot be sold from this terminal, or nothing.
    QCoro::Task<std::optional<QString>> soldSerialReason(QString serialNumber);
    void applyPendingRecall();
    // Reads these products and their stock again, for the cart and the rows shown.
    QCoro::Task<> refreshProducts(QStringList productIds);
    static QCoro::Task<> refreshProducts(Guard<PosScreenController> guard, QStringList productIds);
    QStringList cartProductIds() const;
    // The product as last read, from the cart's products or the rows shown.
    const RegisterProduct *knownProduct(const QString &productId) const;
    // Why the cart cannot be sold or held as it stands, if it cannot.
    std::optional<QString> unsellableReason() const;
    // The total fits in 64 bits in the base currency and in the alternate one.
    bool fitsEveryCurrency(std::optional<qint64> totalMinor) const;

    std::shared_ptr<RegisterCatalog> m_catalog;
    std::unique_ptr<RegisterCartModel> m_ownCart = std::make_unique<RegisterCartModel>();
    QPointer<RegisterCartModel> m_cart;
    QMetaObject::Connection m_cartWatch;
    RegisterProductModel m_products;
    QString m_searchText;
    bool m_started = false;
    QVariant m_pendingRecall;
    QPointer<CustomerDisplayController> m_customerDisplay;
    std::optional<HeldCartSnapshot> m_appliedRecall;
};
