/*
 * Indexes a product list once, so that finding a product by id, SKU or typed text needs no walk
 * over the products. The constructor fills the stock first, derives the display order from it, and
 * then lays out the search text in that same order. Searches and SKU lookups answer with positions
 * in the product list, which at() turns into products.
 */
#include "register_catalog.h"

#include <algorithm>

namespace {

QString skuKey(const QString &sku)
{
    return sku.trimmed().toLower();
}

} // namespace

RegisterCatalog::RegisterCatalog(QList<Product> products, QList<Currency> currencies,
    const QList<InventoryStockData> &branchStock)
    : m_products(std::move(products))
    , m_currencies(std::move(currencies))
{
    for (const InventoryStockData &row : branchStock)
        m_stock.insert(row.productId, row.quantity);

    const int count = size();
    m_indexById.reserve(count);
    m_indexBySku.reserve(count);
    m_displayOrder.reserve(count);
    QList<int> soldOut;
    for (int i = 0; i < count; ++i) {
        const Product &p = m_products[i];
        m_indexById.insert(p.id, i);
        const QString key = skuKey(p.sku);
        // A second product with the same key turns the entry into -1, and a third leaves it so,
        // because the key is still present.
        m_indexBySku.insert(key, m_indexBySku.contains(key) ? -1 : i);
        (stockOf(p.id) >= 1 ? m_displayOrder : soldOut).append(i);
    }
    m_displayOrder.append(soldOut);

    m_foldedStarts.reserve(count + 1);
    // SKU "A1" with description "Tea" adds "a1", NUL, "tea", NUL: 7 characters, so the next
    // product's texts start at 7.
    for (const int i : std::as_const(m_displayOrder)) {
        m_foldedStarts.append(m_foldedTexts.size());
        m_foldedTexts += m_products[i].sku.toLower() + QChar(0)
            + m_products[i].description.toLower() + QChar(0);
    }
    // One more start, past the last product, gives the search an end for every match.
    m_foldedStarts.append(m_foldedTexts.size());
}

const Product *RegisterCatalog::product(const QString &productId) const
{
    const auto found = m_indexById.constFind(productId);
    return found == m_indexById.cend() ? nullptr : &m_products[*found];
}

QList<int> RegisterCatalog::visible(const QString &searchText) const
{
    if (searchText.isEmpty())
        return m_displayOrder;
    const QString needle = searchText.toLower();
    QList<int> shown;
    if (needle.contains(QChar(0)))
        return shown; // the separator, which no product's text contains
    // Matches come in display order; after one, the rest of that product's texts is skipped.
    qsizetype from = 0;
    while ((from = m_foldedTexts.indexOf(needle, from)) >= 0) {
        // With starts 0 and 7 and a match at 3, the first start beyond it is 7, so the match
        // belongs to row 0 and the scan resumes at 7.
        const auto next = std::upper_bound(m_foldedStarts.cbegin(), m_foldedStarts.cend(), from);
        const auto row = next - m_foldedStarts.cbegin() - 1;
        shown.append(m_displayOrder[row]);
        from = *next;
    }
    return shown;
}

std::optional<int> RegisterCatalog::productWithSku(const QString &code) const
{
    const int index = m_indexBySku.value(skuKey(code), -1);
    return index < 0 ? std::nullopt : std::optional(index);
}

QString RegisterCatalog::baseCurrency() const
{
    for (const Currency &c : m_currencies) {
        if (c.isBase)
            return c.code;
    }
    return QStringLiteral("USD");
}

std::optional<Currency> RegisterCatalog::altCurrency() const
{
    std::optional<Currency> firstOther;
    for (const Currency &c : m_currencies) {
        if (c.isBase)
            continue;
        if (c.code == u"ZWL" || c.code == u"ZIG")
            return c;
        if (!firstOther)
            firstOther = c;
    }
    return firstOther;
}
