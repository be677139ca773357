#pragma once

// The products the register shows for the current search, in stock first, each with its stock
// badge and its quantity in the cart. Rows are read from the database a page at a time as the
// view scrolls, so a catalog of any size costs only the pages seen.

#include "domain/catalog_pages.h"
#include "register_cart_model.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QQmlEngine>

#include <optional>

class AppDatabase;

class RegisterProductModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role {
        ProductIdRole = Qt::UserRole + 1,
        SkuRole,
        DescriptionRole,
        PartNumberRole, // empty when the product has none
        PriceRole, // text in the base currency
        StockTextRole,
        StockToneRole, // "out", "low" or "normal"
        InCartRole, // the cart quantity, 0 when not in the cart
        AvailableRole, // another unit may be added
        SoldOutRole,
    };

    // Rows read at a time: a few screens of cards.
    static constexpr int kPageSize = 120;

    explicit RegisterProductModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    // The cart whose quantities the rows show.
    void setCart(const RegisterCartModel *cart);
    // Reads from this database for this branch from now on, starting with the first page.
    void open(AppDatabase *database, std::optional<QString> branchId, QString baseCurrency);
    // Starts over for this text; the rows shown stay until its first page is read.
    void setSearchText(const QString &text);
    // Reads the first page of the current search again.
    void reload();
    // Takes what was read again for these products. When one moved between in stock and sold
    // out, or left the catalog, the order changes and the search starts over.
    void refresh(const QStringList &productIds, const QList<RegisterProduct> &read);

    // A shown product, or null.
    const RegisterProduct *product(const QString &productId) const;
    // True once the first page of the first search is read.
    bool loaded() const { return m_loaded; }
    // The first page of the current search is shown.
    bool current() const { return m_loaded && m_shownGeneration == m_generation; }
    // How many products the current search matches, once counted: kMatchCountBound when it
    // matches more than that.
    std::optional<qint64> matchCount() const { return m_matchCount; }
    // The search matches more products than it counted.
    bool matchesMore() const { return m_matchesMore; }
    // No page or count is being read.
    bool idle() const { return !m_fetching && !m_counting; }

    // "Out of stock", "Low stock · 3 left", "12 in stock".
    static QString stockText(qint64 stock);
    static QString stockTone(qint64 stock);
    static constexpr qint64 lowStockLimit = 5;

Q_SIGNALS:
    // Rows were read, or the count of matches is known.
    void shownChanged();
    // Reading failed, in words the cashier may read.
    void failed(const QString &text);

private:
    QCoro::Task<> readPage(quint64 generation, CatalogCursor from);
    QCoro::Task<> countMatches(quint64 generation);
    void show(quint64 generation, QList<RegisterProduct> products, bool replace);
    qint64 inCart(const QString &productId) const;

    QPointer<const RegisterCartModel> m_cart;
    QMetaObject::Connection m_cartWatch;
    QPointer<AppDatabase> m_database;
    std::optional<QString> m_branchId;
    QString m_baseCurrency = QStringLiteral("USD");
    QString m_searchText;
    QList<RegisterProduct> m_rows;
    std::optional<CatalogCursor> m_next;
    std::optional<qint64> m_matchCount;
    bool m_matchesMore = false;
    // A new search or a reload supersedes what is being read for an older one.
    quint64 m_generation = 0;
    quint64 m_shownGeneration = 0;
    bool m_fetching = false;
    bool m_counting = false;
    bool m_loaded = false;
};
