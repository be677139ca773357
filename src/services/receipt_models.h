#pragma once

// What gets printed, as plain values: a receipt, its item lines, a shift report, and the tenders
// the payment dialog hands back. Printers lay these out; nothing here touches a device.

#include "utils/vocabulary.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// One printed item line; the unit price is in minor units of the receipt's currency, unless the
// line names its own.
struct ReceiptLine {
    QString description;
    qint64 quantity = 0;
    qint64 unitPriceMinor = 0;
    QString currencyCode = {}; // empty: the receipt's
    std::optional<QString> serialNumber = {}; // the unit's, printed under the line

    bool operator==(const ReceiptLine &) const = default;
};

// One line of the block under the TOTAL: a payment ("CASH"), a refund ("REFUND CASH") or, on a
// copy, what has since been returned ("RETURNED"), in minor units of the currency it was taken
// or handed back in.
struct ReceiptPayment {
    QString label;
    qint64 amountMinor = 0;
    QString currencyCode;
    // The rate text of a payment taken in another currency than the receipt's; prints the rate
    // under it.
    std::optional<QString> rateText = std::nullopt;
    // What the customer handed over for this cash payment when it was more than it: prints the
    // tendered amount and the change under it.
    std::optional<qint64> tenderedMinor = std::nullopt;

    bool operator==(const ReceiptPayment &) const = default;
};

// One printed document: a sale, a return, a fiscal reprint, a test print or a shift report in
// receipt form. `saleId` is whatever identifies it, printed after `idLabel`.
struct ReceiptData {
    QString saleId;
    QList<ReceiptLine> lines;
    qint64 totalMinor = 0; // printed as given, never recomputed from the lines
    QString currencyCode;
    QDateTime createdAt;
    QString header; // may span several lines
    QByteArray logoBytes = {}; // an encoded image; empty prints no logo
    bool fiscalPending = false;
    std::optional<QString> fiscalNumber = std::nullopt;
    std::optional<QString> fiscalQrUrl = std::nullopt;
    QList<ReceiptPayment> payments = {}; // none prints no block
    // A sale receipt ends with its sale id as a QR code and "Ref " with the id's first 8
    // characters, for the returns screen to scan or type; empty on every other document.
    QString scanCode = {};
    // The word before the id: a return receipt says "Return", so it is never read as a sale.
    QString idLabel = QStringLiteral("Sale");
    // A document laid out as text already (a shift report): printed as these lines instead of a
    // receipt's layout.
    QString documentText = {};

    bool operator==(const ReceiptData &) const = default;
};

// One tender of a payment, in minor units of the currency it was taken in.
struct PaymentLine {
    PaymentMethod method = PaymentMethod::cash;
    qint64 amountMinor = 0;

    bool operator==(const PaymentLine &) const = default;
};

// The cash of one currency other than the base one, and its card and mobile takings, in that
// currency. Counted and variance are present on a Z-report only.
struct ShiftReportCurrency {
    QString currencyCode;
    qint64 cashTakenMinor = 0;
    qint64 cashRefundsMinor = 0;
    qint64 cardSalesMinor = 0;
    qint64 mobileSalesMinor = 0;
    qint64 expectedMinor = 0;
    std::optional<qint64> countedMinor = std::nullopt;
    std::optional<qint64> varianceMinor = std::nullopt;

    bool operator==(const ShiftReportCurrency &) const = default;
};

// An X-report (running totals) or a Z-report (with the counted cash). Amounts are in the base
// currency: cash as the base currency's own, card and mobile at base value whatever currency
// they were taken in. Counted and variance are present on a Z-report only.
struct ShiftReportData {
    QString title;
    QString sessionId;
    QString cashierName;
    QString storeName;
    QDateTime generatedAt;
    QString baseCurrency = QStringLiteral("USD");
    qint64 openingFloatMinor = 0;
    qint64 cashSalesMinor = 0;
    qint64 cardSalesMinor = 0;
    qint64 mobileSalesMinor = 0;
    qint64 cashRefundsMinor = 0;
    qint64 cardRefundsMinor = 0;
    qint64 mobileRefundsMinor = 0;
    QList<ShiftReportCurrency> otherCurrencies = {};
    qint64 transactionCount = 0; // every sale of the till, whatever was returned of it later
    qint64 returnCount = 0;
    qint64 drawerOpenedWithoutSale = 0;
    qint64 netTakingsMinor = 0; // what the sales took less what the returns handed back
    std::optional<qint64> expectedMinor = std::nullopt;
    std::optional<qint64> countedMinor = std::nullopt;
    std::optional<qint64> varianceMinor = std::nullopt;

    bool operator==(const ShiftReportData &) const = default;
};
