#include "register_catalog.h"

#include "data/database.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <numeric>

namespace {

QString text(const SQLite::Column &column)
{
    const char *start = column.getText(); // before getBytes, as SQLite asks
    return QString::fromUtf8(start, column.getBytes());
}

} // namespace

RegisterCatalog::RegisterCatalog(const QList<Product> &products, QList<Currency> currencies,
    const QList<InventoryStockData> &branchStock)
    : m_currencies(std::move(currencies))
{
    m_products.reserve(products.size());
    for (const Product &p : products) {
        m_products.append({p.id, p.sku, p.description, p.manufacturerPartNumber.value_or(QString()),
            p.priceMinor, p.costBaseMinor});
    }
    indexIds();
    for (const InventoryStockData &row : branchStock)
        setStock(row.productId, row.quantity);
    index();
}

RegisterCatalog RegisterCatalog::read(SQLite::Database &db, const std::optional<QString> &branchId)
{
    RegisterCatalog catalog;
    catalog.m_products.reserve(db.execAndGet("SELECT COUNT(*) FROM products").getInt());
    SQLite::Statement products(db,
        "SELECT id, sku, manufacturer_part_number, description, price_minor, cost_base_minor "
        "FROM products");
    while (products.executeStep()) {
        catalog.m_products.append({text(products.getColumn(0)), text(products.getColumn(1)),
            text(products.getColumn(3)), text(products.getColumn(2)),
            products.getColumn(4).getInt64(), products.getColumn(5).getInt64()});
    }
    SQLite::Statement currencies(db, Tables::currencies.selectAllSql());
    catalog.m_currencies = readRows<Currency>(currencies);

    catalog.indexIds();
    if (branchId) {
        SQLite::Statement stock(
            db, "SELECT product_id, quantity FROM inventory_stock WHERE branch_id = ?");
        sqlvalue::bind(stock, 1, *branchId);
        while (stock.executeStep())
            catalog.setStock(text(stock.getColumn(0)), stock.getColumn(1).getInt64());
    }
    catalog.index();
    return catalog;
}

void RegisterCatalog::indexIds()
{
    m_stock.fill(0, m_products.size());
    m_indexesById.resize(m_products.size());
    std::iota(m_indexesById.begin(), m_indexesById.end(), 0);
    std::ranges::sort(
        m_indexesById, {}, [this](int i) -> const QString & { return m_products[i].id; });
}

std::optional<int> RegisterCatalog::indexOf(const QString &productId) const
{
    const auto found = std::ranges::lower_bound(m_indexesById, productId, {},
        [this](int i) -> const QString & { return m_products[i].id; });
    if (found == m_indexesById.cend() || m_products[*found].id != productId)
        return std::nullopt;
    return *found;
}

void RegisterCatalog::setStock(const QString &productId, qint64 quantity)
{
    if (const std::optional<int> index = indexOf(productId))
        m_stock[*index] = quantity;
}

void RegisterCatalog::index()
{
    QList<int> soldOut;
    m_displayOrder.reserve(m_products.size());
    for (int i = 0; i < size(); ++i)
        (m_stock[i] >= 1 ? m_displayOrder : soldOut).append(i);
    m_displayOrder.append(soldOut);

    m_foldedStarts.reserve(m_products.size() + 1);
    for (const int i : std::as_const(m_displayOrder)) {
        m_foldedStarts.append(m_foldedTexts.size());
        m_foldedTexts += m_products[i].sku.toLower().toUtf8() + '\0'
            + m_products[i].description.toLower().toUtf8() + '\0';
    }
    m_foldedStarts.append(m_foldedTexts.size());
}

const RegisterProduct *RegisterCatalog::product(const QString &productId) const
{
    const std::optional<int> index = indexOf(productId);
    return index ? &m_products[*index] : nullptr;
}

qint64 RegisterCatalog::stockOf(const QString &productId) const
{
    const std::optional<int> index = indexOf(productId);
    return index ? m_stock[*index] : 0;
}

QList<int> RegisterCatalog::visible(const QString &searchText) const
{
    if (searchText.isEmpty())
        return m_displayOrder;
    const QByteArray needle = searchText.toLower().toUtf8();
    QList<int> shown;
    if (needle.contains('\0'))
        return shown; // the separator, which no product's text contains
    // Matches come in display order; after one, the rest of that product's texts is skipped.
    qsizetype from = 0;
    while ((from = m_foldedTexts.indexOf(needle, from)) >= 0) {
        const auto next = std::upper_bound(m_foldedStarts.cbegin(), m_foldedStarts.cend(), from);
        shown.append(m_displayOrder[next - m_foldedStarts.cbegin() - 1]);
        from = *next;
    }
    return shown;
}

QList<int> RegisterCatalog::productsWithSku(const QString &code) const
{
    // Only on Enter, so a scan of the catalog costs nothing worth an index of its own.
    const QString wanted = code.trimmed();
    QList<int> found;
    for (int i = 0; i < size(); ++i) {
        if (m_products[i].sku.trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            found.append(i);
    }
    return found;
}

QString baseCurrencyOf(const QList<Currency> &currencies)
{
    for (const Currency &c : currencies) {
        if (c.isBase)
            return c.code;
    }
    return QStringLiteral("USD");
}

QString RegisterCatalog::baseCurrency() const
{
    return baseCurrencyOf(m_currencies);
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
