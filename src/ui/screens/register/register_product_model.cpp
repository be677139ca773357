/*
 * Feeds the register's product list from the local database a page at a time and counts the
 * matches alongside. Each reload() raises m_generation and starts one page read and one count;
 * both coroutines compare their generation after every wait and drop results that a newer search
 * has overtaken. Pages reach m_rows through show(), while refresh() updates rows in place or falls
 * back to a reload. Cart quantities are not stored in the rows but asked of the cart when a view
 * reads them. Nothing is read until open() has supplied a database.
 */
#include "register_product_model.h"

#include "data/database.h"
#include "utils/failure_text.h"
#include "utils/money.h"

RegisterProductModel::RegisterProductModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void RegisterProductModel::setCart(const RegisterCartModel *cart)
{
    // Without this the previous cart would go on triggering redraws after it has been replaced.
    disconnect(m_cartWatch);
    m_cart = cart;
    // Only the cart roles change; views redraw just the rows they show.
    const auto cartRolesChanged = [this] {
        if (!m_rows.isEmpty())
            Q_EMIT dataChanged(index(0), index(rowCount() - 1), {InCartRole, AvailableRole});
    };
    if (cart)
        m_cartWatch = connect(cart, &RegisterCartModel::cartChanged, this, cartRolesChanged);
    // The new cart may already hold products, so the rows are redrawn now and not just at its next
    // change.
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
    const RegisterProduct &product = m_rows[index.row()];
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
        return formatMoney(m_baseCurrency, product.priceMinor);
    case StockTextRole:
        return stockText(product.stock);
    case StockToneRole:
        return stockTone(product.stock);
    case InCartRole:
        return inCart(product.id);
    case AvailableRole:
        // With 3 in stock, 2 in the cart leaves the product available and 3 does not. It is still
        // not sold out then, since SoldOutRole looks at stock alone.
        return product.stock >= 1 && inCart(product.id) < product.stock;
    case SoldOutRole:
        return product.stock < 1;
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

bool RegisterProductModel::canFetchMore(const QModelIndex &parent) const
{
    // Views ask this while scrolling. m_next is empty once the last page is in, and m_fetching
    // keeps the same page from being requested twice and appended twice.
    return !parent.isValid() && current() && m_next && !m_fetching;
}

void RegisterProductModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    m_fetching = true;
    readPage(m_generation, *m_next);
}

void RegisterProductModel::open(
    AppDatabase *database, std::optional<QString> branchId, QString baseCurrency)
{
    m_database = database;
    m_branchId = std::move(branchId);
    m_baseCurrency = std::move(baseCurrency);
    reload();
}

void RegisterProductModel::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    reload();
}

void RegisterProductModel::reload()
{
    if (!m_database)
        return;
    // Raising the generation makes reads still under way discard their results. The old rows stay
    // on show until the first new page replaces them, so the list does not go blank in between.
    const quint64 generation = ++m_generation;
    m_matchCount.reset();
    m_matchesMore = false;
    m_fetching = true;
    m_counting = true;
    readPage(generation, {});
    countMatches(generation);
}

QCoro::Task<> RegisterProductModel::readPage(quint64 generation, CatalogCursor from)
{
    // The model may be destroyed during the wait, so self has to be checked before a member is
    // touched. The query captures copies for the same reason.
    QPointer self(this);
    try {
        CatalogPage page = co_await m_database->read(
            [branchId = m_branchId, text = m_searchText, from](SQLite::Database &db) {
                return readCatalogPage(db, branchId, text, from, kPageSize);
            });
        if (!self || generation != m_generation)
            co_return;
        m_fetching = false;
        // Set before show(), which looks at m_next to tell whether the count is settled.
        m_next = page.next;
        show(generation, std::move(page.products), from == CatalogCursor{});
    } catch (...) {
        // Failures of an overtaken read are dropped silently. After a failed later page m_next
        // still points at it, so fetchMore can ask for it again.
        if (self && generation == m_generation) {
            m_fetching = false;
            Q_EMIT failed(failureText(std::current_exception()));
        }
    }
}

void RegisterProductModel::show(quint64 generation, QList<RegisterProduct> products, bool replace)
{
    if (replace) {
        beginResetModel();
        m_rows = std::move(products);
        m_shownGeneration = generation;
        m_loaded = true;
        endResetModel();
    } else if (!products.isEmpty()) {
        // The range is inclusive: 20 products after 50 rows are inserted as 50 to 69. An empty
        // page is skipped because it has no valid range.
        beginInsertRows({}, rowCount(), rowCount() + int(products.size()) - 1);
        m_rows.append(std::move(products));
        endInsertRows();
    }
    if (!m_next) { // every match is read: nothing left to count
        // Setting the count here also ends the loop in countMatches at its next check.
        m_matchCount = m_rows.size();
        m_matchesMore = false;
    }
    Q_EMIT shownChanged();
}

QCoro::Task<> RegisterProductModel::countMatches(quint64 generation)
{
    QPointer self(this);
    try {
        // Only a search is bounded; with no search text the count runs through the whole catalog.
        const bool bounded = !m_searchText.isEmpty();
        qint64 total = 0;
        std::optional<qint64> after = 0;
        // Each pass is a database read of its own over one span. The loop ends when no span is
        // left, when show() has settled the count, or when a search has passed the bound.
        while (after && !m_matchCount && !(bounded && total > kMatchCountBound)) {
            const MatchCount chunk = co_await m_database->read(
                [text = m_searchText, from = *after](SQLite::Database &db) {
                    return countCatalogMatches(db, text, from, kMatchCountSpan);
                });
            if (!self || generation != m_generation)
                co_return;
            total += chunk.matches;
            after = chunk.resumeAfter;
        }
        m_counting = false;
        if (!m_matchCount) {
            // Supposing a bound of 100, a total of 130 is stored as 100 with m_matchesMore set,
            // while exactly 100 is stored as an exact count.
            m_matchesMore = bounded && total > kMatchCountBound;
            m_matchCount = m_matchesMore ? kMatchCountBound : total;
            Q_EMIT shownChanged();
        }
    } catch (...) {
        if (self && generation == m_generation) {
            m_counting = false;
            Q_EMIT failed(failureText(std::current_exception()));
        }
    }
}

void RegisterProductModel::refresh(
    const QStringList &productIds, const QList<RegisterProduct> &read)
{
    // What has been read so far: the in-stock group up to the cursor, or all of it and the
    // sold-out group up to the cursor, or everything.
    const auto withinRead = [this](const RegisterProduct &p) {
        if (!m_next)
            return true;
        // In-stock products come before sold-out ones. With the cursor at position 40 in the
        // in-stock group, an in-stock product at 35 belongs among the rows read, one at 45 comes
        // with a later page, and a sold-out one does too, whatever its position.
        if (p.stock >= 1)
            return m_next->soldOut || p.position <= m_next->after;
        return m_next->soldOut && p.position <= m_next->after;
    };
    bool regrouped = false;
    for (const QString &id : productIds) {
        const auto now = std::find_if(
            read.cbegin(), read.cend(), [&id](const RegisterProduct &p) { return p.id == id; });
        const auto shown = std::find_if(
            m_rows.begin(), m_rows.end(), [&id](const RegisterProduct &p) { return p.id == id; });
        if (shown == m_rows.end()) {
            // It may belong among the rows read, where only a fresh read puts it in its place.
            regrouped = regrouped || (now != read.cend() && withinRead(*now));
        } else if (now == read.cend() || (now->stock < 1) != (shown->stock < 1)) {
            // The product is gone, or its stock crossed between 1 and 0, so its row must leave or
            // move to the other group.
            regrouped = true;
        } else {
            *shown = *now;
            const QModelIndex changed = index(int(shown - m_rows.begin()));
            Q_EMIT dataChanged(changed, changed);
        }
    }
    // One reload after the loop serves all the products; it starts again from the first page.
    if (regrouped)
        reload();
}

// The pointer leads into m_rows and is good until the rows next change, so it must not be kept
// across a wait.
const RegisterProduct *RegisterProductModel::product(const QString &productId) const
{
    const auto found = std::find_if(m_rows.cbegin(), m_rows.cend(),
        [&productId](const RegisterProduct &p) { return p.id == productId; });
    return found == m_rows.cend() ? nullptr : &*found;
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
    // These thresholds match those in stockText and have to change together with them, or the tone
    // would contradict the text.
    if (stock < 1)
        return QStringLiteral("out");
    return stock <= lowStockLimit ? QStringLiteral("low") : QStringLiteral("normal");
}
