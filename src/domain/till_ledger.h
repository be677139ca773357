#pragma once

// The one account of a till: what it took and handed back in each currency and by each method,
// the cash each currency's drawer compartment should hold, and the counts. The shift screen,
// the X- and Z-reports, the till-closed event and the audit all read their figures from here.

#include "data/tables.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// What a ledger is drawn up from: a till session's sales, refunds and drawer openings, or those
// of a day when no till is open.
struct TillActivity {
    QString baseCurrency;
    QList<Currency> currencies; // for each currency's rate to the base one
    qint64 openingFloatMinor = 0; // always in the base currency
    QList<Sale> sales;
    QList<Refund> refunds;
    qint64 drawerOpenedWithoutSale = 0;
    // The cash counted per currency code at the close; none before.
    QMap<QString, qint64> countedMinor = {};
};

// One currency's cash in the drawer.
struct DrawerCash {
    QString currencyCode;
    QString rateText; // units of this currency per base unit, in millionths
    qint64 floatMinor = 0;
    qint64 takenMinor = 0;
    qint64 refundedMinor = 0;
    std::optional<qint64> countedMinor = std::nullopt;

    qint64 expectedMinor() const;
    std::optional<qint64> varianceMinor() const;
    // The variance in base units at the currency's rate, for the approval threshold.
    std::optional<qint64> varianceBaseMinor() const;

    bool operator==(const DrawerCash &) const = default;
};

// Card or mobile money: as taken in each currency, and in base units.
struct MethodTakings {
    QMap<QString, qint64> takenMinor;
    qint64 takenBaseMinor = 0;
    qint64 refundedBaseMinor = 0;

    bool operator==(const MethodTakings &) const = default;
};

// A sale or a return as the till lists it, in the currency it was taken or handed back in.
struct TillEntry {
    enum class Kind { sale, refund };
    Kind kind = Kind::sale;
    QString id; // the sale's or the return's
    QString saleId;
    QDateTime at;
    QString currencyCode;
    qint64 amountMinor = 0;
    QStringList methods; // as stored: "CASH", "CARD", …, each once, in payment order
    QString saleStatus; // for a sale

    bool operator==(const TillEntry &) const = default;
};

struct TillLedger {
    QString baseCurrency;
    // The base currency first, then every other currency the drawer held, by code.
    QList<DrawerCash> cash;
    MethodTakings card;
    MethodTakings mobile;
    qint64 salesCount = 0; // every sale made, whatever was returned of it later
    qint64 returnsCount = 0;
    qint64 drawerOpenedWithoutSale = 0;
    qint64 salesBaseMinor = 0;
    qint64 refundsBaseMinor = 0;
    QList<TillEntry> entries; // the newest first

    const DrawerCash &baseCash() const { return cash.first(); }
    QList<DrawerCash> otherCash() const { return cash.mid(1); }
    qint64 netTakingsBaseMinor() const;

    bool operator==(const TillLedger &) const = default;
};

// "CASH", "CARD" and "MOBILE" always, plus any other method the payments name, summed as
// stored in the sale's currency. Payments that cannot be read from some point on leave what
// was read before it, and the sale's whole total, in its currency, goes to its own method.
QMap<QString, qint64> amountsByMethodForSale(const Sale &sale);

// Cash enters the drawer when a sale takes it and leaves when a refund hands it back, in the
// till open at that moment, whenever the returned sale was made.
TillLedger buildTillLedger(const TillActivity &activity);

// A closed till shows the UTC day of `now`: from 00:00 UTC, not local midnight.
QDateTime startOfUtcDay(const QDateTime &now);
QList<Sale> salesOfUtcDay(const QList<Sale> &sales, const QDateTime &now);
