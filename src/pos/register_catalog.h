#pragma once

// What the register sells from: the products, the branch's stock and the currencies, with the
// order the register shows products in and the search over them. Built once per load, off the
// UI thread when the catalog is large, and read-only afterwards.

#include "data/tables.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class RegisterCatalog
{
public:
    RegisterCatalog() = default;
    // A product with several stock rows keeps the last one's quantity.
    RegisterCatalog(QList<Product> products, QList<Currency> currencies,
        const QList<InventoryStockData> &branchStock);

    int size() const { return static_cast<int>(m_products.size()); }
    const Product &at(int index) const { return m_products[index]; }
    const Product *product(const QString &productId) const;
    // 0 for a product without a stock row.
    qint64 stockOf(const QString &productId) const { return m_stock.value(productId, 0); }

    // Indexes of the products to show for a search text: the products in stock first, then the
    // rest, each group in catalog order. A product matches when its SKU or description contains
    // the text, ignoring case; the text is used as typed.
    QList<int> visible(const QString &searchText) const;
    // The one product whose SKU is this code (ignoring case and surrounding blanks), as a
    // barcode scanner types it; none when no product or several share it.
    std::optional<int> productWithSku(const QString &code) const;

    // The first base currency's code, "USD" when there is none.
    QString baseCurrency() const;
    // Among the other currencies the first ZWL or ZIG, else the first of them.
    std::optional<Currency> altCurrency() const;

private:
    QList<Product> m_products;
    QList<Currency> m_currencies;
    QHash<QString, int> m_indexById;
    QHash<QString, qint64> m_stock;
    QList<int> m_displayOrder;
    // Every product's SKU and description, lower-cased once and laid end to end in display
    // order, each text ended by a NUL: a keystroke is then a few scans of one buffer.
    QString m_foldedTexts;
    QList<qsizetype> m_foldedStarts; // where each displayed product's texts begin
    QHash<QString, int> m_indexBySku; // -1 where several products share the SKU
};
