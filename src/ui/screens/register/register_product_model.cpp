#include "register_product_model.h"

#include "utils/money.h"

RegisterProductModel::RegisterProductModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_catalog(std::make_shared<RegisterCatalog>())
{
}

void RegisterProductModel::setCart(const RegisterCartModel *cart)
{
    disconnect(m_cartWatch);
    m_cart = cart;
    // Only the cart roles change; views redraw just the rows they show.
    const auto cartRolesChanged = [this] {
        if (!m_rows.isEmpty())
            Q_EMIT dataChanged(index(0), index(rowCount() - 1), {InCartRole, AvailableRole});
    };
    if (cart)
        m_cartWatch = connect(cart, &RegisterCartModel::cartChanged, this, cartRolesChanged);
    cartRolesChanged();
}

qint64 RegisterProductModel::inCart(const QString &productId) const
{
    return m_cart ? m_cart->quantityOf(productId) : 0;
}

int RegisterProductModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant RegisterProductModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const RegisterProduct &product = m_catalog->at(m_rows[index.row()]);
    const qint64 stock = m_catalog->stockOf(product.id);
    switch (role) {
    case ProductIdRole:
        return product.id;
    case SkuRole:
        return product.sku;
    case DescriptionRole:
        return product.description;
    case PartNumberRole:
        return product.partNumber;
    case PriceRole:
        return formatMoney(m_catalog->baseCurrency(), product.priceMinor);
    case StockTextRole:
        return stockText(stock);
    case StockToneRole:
        return stockTone(stock);
    case InCartRole:
        return inCart(product.id);
    case AvailableRole:
        return stock >= 1 && inCart(product.id) < stock;
    case SoldOutRole:
        return stock < 1;
    default:
        return {};
    }
}

QHash<int, QByteArray> RegisterProductModel::roleNames() const
{
    return {{ProductIdRole, "productId"}, {SkuRole, "sku"}, {DescriptionRole, "description"},
        {PartNumberRole, "partNumber"}, {PriceRole, "price"}, {StockTextRole, "stockText"},
        {StockToneRole, "stockTone"}, {InCartRole, "inCart"}, {AvailableRole, "available"},
        {SoldOutRole, "soldOut"}};
}

void RegisterProductModel::setCatalog(std::shared_ptr<const RegisterCatalog> catalog)
{
    m_catalog = std::move(catalog);
    refilter();
}

void RegisterProductModel::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    refilter();
}

void RegisterProductModel::refilter()
{
    beginResetModel();
    m_rows = m_catalog->visible(m_searchText);
    endResetModel();
}

QString RegisterProductModel::stockText(qint64 stock)
{
    if (stock < 1)
        return QStringLiteral("Out of stock");
    if (stock <= lowStockLimit)
        return QStringLiteral("Low stock · %1 left").arg(stock);
    return QStringLiteral("%1 in stock").arg(stock);
}

QString RegisterProductModel::stockTone(qint64 stock)
{
    if (stock < 1)
        return QStringLiteral("out");
    return stock <= lowStockLimit ? QStringLiteral("low") : QStringLiteral("normal");
}
