/*
 * Keeps the cart as a flat list of entries holding a product id, a quantity and perhaps a serial,
 * and looks descriptions and prices up in the shared catalog whenever they are asked for. A new
 * catalog therefore reprices rows, totals and held sales without touching the entries. Methods
 * that change the entries first tell the views through the row signals and then emit cartChanged,
 * which other models can follow. Totals all come from totalWith, which sums through LinesTotal and
 * gives nothing when the amount does not fit.
 */
#include "register_cart_model.h"

#include "utils/money.h"

#include <algorithm>

using namespace Qt::StringLiterals;

// Starts with a catalog of its own, because data() and the totals dereference m_catalog without a
// null check and may run before setCatalog.
RegisterCartModel::RegisterCartModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_catalog(std::make_shared<RegisterCatalog>())
{
}

int RegisterCartModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

QVariant RegisterCartModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const Entry &entry = m_entries[index.row()];
    const RegisterProduct *product = m_catalog->product(entry.productId);
    const QString currency = m_catalog->baseCurrency();
    switch (role) {
    case ProductIdRole:
        return entry.productId;
    case DescriptionRole:
        return product ? product->description : entry.productId;
    case SkuRole:
        return product ? product->sku : QString();
    case QuantityRole:
        return entry.quantity;
    case LineTotalRole: {
        LinesTotal line;
        // An unknown product or an amount that does not fit gives blank text; the dereference of
        // value() below relies on add() having succeeded.
        if (!product || !line.add(entry.quantity, product->priceMinor))
            return QString();
        return formatMoney(currency, *line.value());
    }
    case UnitPriceRole:
        return product ? formatMoney(currency, product->priceMinor) : QString();
    case KnownRole:
        return product != nullptr;
    case SerialNumberRole:
        return entry.serialNumber.value_or(QString());
    default:
        return {};
    }
}

QHash<int, QByteArray> RegisterCartModel::roleNames() const
{
    return {{ProductIdRole, "productId"}, {DescriptionRole, "description"}, {SkuRole, "sku"},
        {QuantityRole, "quantity"}, {LineTotalRole, "lineTotal"}, {UnitPriceRole, "unitPrice"},
        {KnownRole, "known"}, {SerialNumberRole, "serialNumber"}};
}

void RegisterCartModel::setCatalog(std::shared_ptr<const RegisterCatalog> catalog)
{
    m_catalog = std::move(catalog);
    // Every row is redrawn since descriptions and prices may all differ; an empty cart has no
    // first or last index to name.
    if (!m_entries.isEmpty())
        Q_EMIT dataChanged(index(0), index(rowCount() - 1));
    Q_EMIT cartChanged();
}

qsizetype RegisterCartModel::indexOf(const QString &productId) const
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        // Lines with a serial are passed over, so setQuantity leaves them alone even when the
        // product matches.
        if (m_entries[i].productId == productId && !m_entries[i].serialNumber)
            return i;
    }
    return -1;
}

qint64 RegisterCartModel::quantityOf(const QString &productId) const
{
    qint64 sum = 0;
    for (const Entry &entry : m_entries) {
        if (entry.productId == productId)
            sum += entry.quantity;
    }
    return sum;
}

void RegisterCartModel::setQuantity(const QString &productId, qint64 quantity)
{
    const int row = static_cast<int>(indexOf(productId));
    if (quantity < 1) {
        // A product without a plain line gives row -1 here, which removeAt ignores without a
        // signal.
        removeAt(row);
        return;
    }
    if (row < 0) {
        beginInsertRows({}, rowCount(), rowCount());
        m_entries.append({productId, quantity});
        endInsertRows();
    } else {
        m_entries[row].quantity = quantity;
        Q_EMIT dataChanged(index(row), index(row), {QuantityRole, LineTotalRole});
    }
    Q_EMIT cartChanged();
}

void RegisterCartModel::addUnit(const QString &productId, const QString &serialNumber)
{
    beginInsertRows({}, rowCount(), rowCount());
    m_entries.append({productId, 1, serialNumber});
    endInsertRows();
    Q_EMIT cartChanged();
}

bool RegisterCartModel::hasSerial(const QString &serialNumber) const
{
    // An entry without a serial holds an empty optional, which compares unequal to every string,
    // so plain lines do not match.
    return std::any_of(m_entries.cbegin(), m_entries.cend(),
        [&](const Entry &entry) { return entry.serialNumber == serialNumber; });
}

void RegisterCartModel::removeAt(qsizetype row)
{
    if (row < 0 || row >= m_entries.size())
        return;
    beginRemoveRows({}, int(row), int(row));
    m_entries.removeAt(row);
    endRemoveRows();
    Q_EMIT cartChanged();
}

void RegisterCartModel::clear()
{
    if (m_entries.isEmpty())
        return;
    beginResetModel();
    m_entries.clear();
    endResetModel();
    Q_EMIT cartChanged();
}

QList<CartLine> RegisterCartModel::lines() const
{
    QList<CartLine> lines;
    for (const Entry &entry : m_entries) {
        // Lines left out here are the ones unknownProduct reports, so a caller that needs the
        // whole cart has to ask that first.
        if (const RegisterProduct *product = m_catalog->product(entry.productId)) {
            lines.append({.productId = product->id,
                .sku = product->sku,
                .description = product->description,
                .quantity = entry.quantity,
                .unitPriceMinor = product->priceMinor,
                .unitCostBaseMinor = product->costBaseMinor,
                .serialNumber = entry.serialNumber});
        }
    }
    return lines;
}

std::optional<QString> RegisterCartModel::unknownProduct() const
{
    for (const Entry &entry : m_entries) {
        if (!m_catalog->product(entry.productId))
            return entry.productId;
    }
    return std::nullopt;
}

std::optional<HoldSaleInput> RegisterCartModel::heldSale(
    const QString &cashierId, const std::optional<QString> &drawerSessionId) const
{
    // The total skips the same unknown products as lines(), so the amount and the lines handed
    // over agree.
    const std::optional<qint64> total = totalMinor();
    if (!total)
        return std::nullopt;
    return HoldSaleInput{.cashierId = cashierId,
        .currencyCode = m_catalog->baseCurrency(),
        .drawerSessionId = drawerSessionId,
        .lines = lines(),
        .totalMinor = *total};
}

qint64 RegisterCartModel::units() const
{
    qint64 sum = 0;
    for (const Entry &entry : m_entries)
        sum += entry.quantity;
    return sum;
}

std::optional<qint64> RegisterCartModel::totalMinor() const
{
    // Quantity 0 adds nothing to the sum, which leaves the plain total of the entries.
    return totalWith({}, 0);
}

QString RegisterCartModel::totalText() const
{
    const std::optional<qint64> total = m_catalog ? totalMinor() : std::nullopt;
    return total ? formatMoney(m_catalog->baseCurrency(), *total) : u"—"_s;
}

std::optional<qint64> RegisterCartModel::totalWith(const QString &productId, qint64 quantity) const
{
    LinesTotal total;
    for (const Entry &entry : m_entries) {
        // All lines of the product are skipped and the new quantity is added once after the loop.
        // With 2 of A at 300 and 1 of B at 500, totalWith(A, 3) gives 500 + 900 = 1400. A product
        // not yet in the cart is simply added on top.
        if (entry.productId == productId)
            continue;
        if (const RegisterProduct *product = m_catalog->product(entry.productId))
            total.add(entry.quantity, product->priceMinor);
    }
    if (const RegisterProduct *product = m_catalog->product(productId))
        total.add(quantity, product->priceMinor);
    // The results of add() are not looked at above, so this relies on value() being empty once one
    // of them did not fit.
    return total.value();
}
