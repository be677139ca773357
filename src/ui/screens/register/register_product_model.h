#pragma once

// The products the register shows for the current search, in stock first, each with its stock
// badge and its quantity in the cart. Views over it are virtualised, so a catalog of any size
// costs only the rows on screen.

#include "register_cart_model.h"

#include <QPointer>

#include <QAbstractListModel>
#include <QQmlEngine>

#include <memory>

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

    explicit RegisterProductModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The cart whose quantities the rows show.
    void setCart(const RegisterCartModel *cart);
    void setCatalog(std::shared_ptr<const RegisterCatalog> catalog);
    void setSearchText(const QString &text);

    // "Out of stock", "Low stock · 3 left", "12 in stock".
    static QString stockText(qint64 stock);
    static QString stockTone(qint64 stock);
    static constexpr qint64 lowStockLimit = 5;

private:
    void refilter();

    qint64 inCart(const QString &productId) const;

    QPointer<const RegisterCartModel> m_cart;
    QMetaObject::Connection m_cartWatch;
    std::shared_ptr<const RegisterCatalog> m_catalog;
    QString m_searchText;
    QList<int> m_rows; // catalog indexes
};
