#pragma once

// The domain writes of the terminal. Each operation stores its facts and the outbox event that
// tells the back office about them in one closure on the database thread, in one transaction:
// both are written or neither is.

#include "data/reply_bytes.h"
#include "data/tables.h"
#include "utils/clock.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class AppDatabase;

// One line of a cart, as sold, held or recalled.
struct CartLine {
    QString productId;
    QString sku;
    QString description;
    qint64 quantity = 0;
    qint64 unitPriceMinor = 0;
    qint64 unitCostBaseMinor = 0;
    std::optional<QString> serialNumber = std::nullopt;

    bool operator==(const CartLine &) const = default;
};

// One payment of a sale: "CASH", "CARD" or "MOBILE", in minor units of the sale's currency.
struct SalePaymentInput {
    QString method;
    qint64 amountMinor = 0;

    bool operator==(const SalePaymentInput &) const = default;
};

struct RecordSaleInput {
    QString branchId;
    QString terminalId;
    QString cashierId;
    QString currencyCode;
    QString exchangeRate; // rate text of the currency (utils/money.h)
    std::optional<QString> drawerSessionId = std::nullopt;
    bool fiscalizationEnabled = false;
    QList<CartLine> lines;
    QList<SalePaymentInput> payments;
    qint64 taxMinor = 0;
    // What the customer handed over for the cash payment when it was more than that payment;
    // kept on the terminal for the receipt's copies, never sent.
    std::optional<qint64> tenderedMinor = std::nullopt;
};

struct HoldSaleInput {
    QString cashierId;
    QString currencyCode;
    std::optional<QString> drawerSessionId = std::nullopt;
    QList<CartLine> lines;
    qint64 totalMinor = 0;
};

// A recalled cart on its way from the held-sales list to the register.
struct HeldCartSnapshot {
    QString label;
    QList<CartLine> lines;

    bool operator==(const HeldCartSnapshot &) const = default;
};

struct OpenDrawerSessionInput {
    QString branchId;
    QString cashierId;
    qint64 openingMinor = 0;
    QString terminalId;
};

struct CloseDrawerSessionInput {
    QString branchId;
    QString cashierId; // who closes, who may not be who opened
    qint64 closingMinor = 0;
    qint64 expectedCashMinor = 0;
    QString sessionId;
    QString terminalId;
    qint64 varianceMinor = 0;
};

struct RecordDrawerOpeningInput {
    QString terminalId;
    std::optional<QString> drawerSessionId = std::nullopt;
    QString cashierId; // who asked
    QString approverId; // the supervisor or manager whose PIN allowed it
    QString reason;
};

// One line to take back: the sale line as last read, and the units to return now.
struct ReturnLineInput {
    SaleLine saleLine;
    qint64 quantity = 0;
};

struct RecordReturnInput {
    QString approverId;
    QHash<QString, Product> productsById; // for SKU and description in the event
    QList<ReturnLineInput> lines;
    Sale sale;
    // The till the refund's cash leaves, if one is open.
    std::optional<QString> drawerSessionId = std::nullopt;
};

struct UpdateSaleFiscalInput {
    std::optional<QString> fiscalNumber = std::nullopt;
    std::optional<QString> qrUrl = std::nullopt;
    QString saleId;
    std::optional<QString> status = std::nullopt;
};

// About how much free space on the disk of the database at `databasePath` storing a catalog
// download this large needs: the catalog as stored, with its search index, in the log that
// holds it until it is copied into the file; what the file then grows by beyond its size now;
// and the download itself where it waits on that disk.
qint64 hydrationSpaceNeeded(qint64 replyBytes, const QString &databasePath);

class PosRepository
{
public:
    explicit PosRepository(AppDatabase &database, Clock clock = systemClock);

    // Replaces products, stock, employees and currencies with those of a bootstrap reply's
    // UTF-8 text, all or nothing, reading it as it is inserted. Returns the reply's other
    // members (tenant, runtime settings). Throws Json::parse_error for malformed text and
    // JsonShapeError for a reply of the wrong shape.
    QCoro::Task<nlohmann::ordered_json> hydrate(ReplyBytes reply);

    // Returns the new sale's id.
    QCoro::Task<QString> recordSale(RecordSaleInput in);

    // Returns the held cart's id. Holding reserves no stock.
    QCoro::Task<QString> holdSale(HoldSaleInput in);
    // None when no held cart has that id; the row stays (the caller deletes it).
    QCoro::Task<std::optional<HeldCartSnapshot>> recallHeldSale(QString heldSaleId);
    QCoro::Task<> deleteHeldSale(QString heldSaleId);
    QCoro::Task<QList<HeldSale>> listHeldSales(std::optional<QString> cashierId);

    QCoro::Task<std::optional<DrawerSession>> activeDrawerSession(QString terminalId);
    // Returns the new session's id; StateError when the terminal already has an open one.
    QCoro::Task<QString> openDrawerSession(OpenDrawerSessionInput in);
    // StateError when the session is not open.
    QCoro::Task<> closeDrawerSession(CloseDrawerSessionInput in);
    // Keeps an opening of the drawer without a sale; returns the stored row. No event: the
    // back office does not hear of it.
    QCoro::Task<DrawerOpening> recordDrawerOpening(RecordDrawerOpeningInput in);

    // Returns the return's id; StateError when the sale or the quantities do not allow it.
    // What is handed back is kept as the return's refunds, by payment.
    QCoro::Task<QString> recordReturn(RecordReturnInput in);

    // The newest sales still waiting for fiscal data, at most 10.
    QCoro::Task<QStringList> recentSaleIdsAwaitingFiscal();
    QCoro::Task<> updateSaleFiscal(UpdateSaleFiscalInput in);

private:
    AppDatabase &m_database;
    Clock m_clock;
};
