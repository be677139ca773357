#pragma once

// What the register prices a cart with: the currencies and the products it has met (tapped,
// scanned or recalled into the cart), each with the branch's stock as last read. The catalog
// itself stays in SQLite and is read a page at a time (catalog_pages.h).

#include "data/tables.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

struct RegisterProduct {
    qint64 position = 0; // in catalog order
    QString id;
    QString sku;
    QString description;
    QString partNumber; // empty when the product has none
    qint64 priceMinor = 0;
    qint64 costBaseMinor = 0;
    qint64 stock = 0; // 0 for a product without a stock row
    bool requiresSerial = false; // each unit is sold with its serial number

    bool operator==(const RegisterProduct &) const = default;
};
Q_DECLARE_TYPEINFO(RegisterProduct, Q_RELOCATABLE_TYPE);

// The first base currency's code, "USD" when there is none.
QString baseCurrencyOf(const QList<Currency> &currencies);

class RegisterCatalog
{
public:
    RegisterCatalog() = default;
    explicit RegisterCatalog(QList<Currency> currencies);

    void setCurrencies(QList<Currency> currencies) { m_currencies = std::move(currencies); }
    const RegisterProduct *product(const QString &productId) const;
    // 0 for a product the catalog has not met.
    qint64 stockOf(const QString &productId) const;
    void remember(const RegisterProduct &product);
    // Takes what was read again for these products; one no longer in the database is forgotten.
    void replace(const QStringList &productIds, const QList<RegisterProduct> &read);

    // The first base currency's code, "USD" when there is none.
    QString baseCurrency() const;
    // Among the other currencies the first ZWL or ZIG, else the first of them.
    std::optional<Currency> altCurrency() const;

private:
    QList<Currency> m_currencies;
    QHash<QString, RegisterProduct> m_products;
};
