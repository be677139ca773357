#pragma once

// What the register sells from: the products, the branch's stock and the currencies, with the
// order the register shows products in and the search over them. Read in one closure on the
// database thread and read-only afterwards; it keeps only what the register shows, because a
// store's catalog may hold a hundred thousand products.

#include "data/tables.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace SQLite {
class Database;
}

struct RegisterProduct {
    QString id;
    QString sku;
    QString description;
    QString partNumber; // empty when the product has none
    qint64 priceMinor = 0;
    qint64 costBaseMinor = 0;
};
Q_DECLARE_TYPEINFO(RegisterProduct, Q_RELOCATABLE_TYPE);

// The first base currency's code, "USD" when there is none.
QString baseCurrencyOf(const QList<Currency> &currencies);

class RegisterCatalog
{
public:
    RegisterCatalog() = default;
    // A product with several stock rows keeps the last one's quantity.
    RegisterCatalog(const QList<Product> &products, QList<Currency> currencies,
        const QList<InventoryStockData> &branchStock);
    // Products, currencies and the branch's stock rows, in that order; no branch, no stock.
    static RegisterCatalog read(SQLite::Database &db, const std::optional<QString> &branchId);

    int size() const { return static_cast<int>(m_products.size()); }
    const RegisterProduct &at(int index) const { return m_products[index]; }
    const RegisterProduct *product(const QString &productId) const;
    // 0 for a product without a stock row.
    qint64 stockOf(const QString &productId) const;

    // Indexes of the products to show for a search text: the products in stock first, then the
    // rest, each group in catalog order. A product matches when its SKU or description contains
    // the text, ignoring case; the text is used as typed.
    QList<int> visible(const QString &searchText) const;
    // The products whose SKU is this code (ignoring case and surrounding blanks), as a barcode
    // scanner types it: normally one or none.
    QList<int> productsWithSku(const QString &code) const;

    // The first base currency's code, "USD" when there is none.
    QString baseCurrency() const;
    // Among the other currencies the first ZWL or ZIG, else the first of them.
    std::optional<Currency> altCurrency() const;

private:
    // Every product without stock, and the lookup by id.
    void indexIds();
    std::optional<int> indexOf(const QString &productId) const;
    void setStock(const QString &productId, qint64 quantity);
    // The lookup, display order and search text, once products and stock are in.
    void index();

    QList<RegisterProduct> m_products;
    QList<qint64> m_stock; // by product index
    QList<Currency> m_currencies;
    QList<int> m_indexesById; // product indexes sorted by id
    QList<int> m_displayOrder;
    // Every product's SKU and description, lower-cased once and laid end to end in display
    // order as UTF-8, each text ended by a NUL: a keystroke is then a few scans of one buffer.
    QByteArray m_foldedTexts;
    QList<qsizetype> m_foldedStarts; // where each displayed product's texts begin
};
