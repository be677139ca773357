#pragma once

// The register's cart: product id to quantity, in the order products were first added. A line
// keeps its place while its quantity changes; one removed and added again goes to the end.
// A product sold by serial number has a line of its own for each unit, with that unit's serial.
// Lines are shown with the loaded catalog's descriptions and prices; a line whose product the
// catalog does not have (yet) shows its id and counts for nothing.

#include "data/pos_repository.h"
#include "domain/register_catalog.h"

#include <QAbstractListModel>
#include <QQmlEngine>

#include <memory>
#include <optional>

class RegisterCartModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The signed-in shell owns the cart")

public:
    enum Role {
        ProductIdRole = Qt::UserRole + 1,
        DescriptionRole,
        SkuRole,
        QuantityRole,
        LineTotalRole, // text in the base currency
        UnitPriceRole, // text in the base currency
        KnownRole, // the catalog has the product
        SerialNumberRole, // empty for a line without one
    };

    struct Entry {
        QString productId;
        qint64 quantity = 0;
        std::optional<QString> serialNumber = std::nullopt;
    };

    explicit RegisterCartModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setCatalog(std::shared_ptr<const RegisterCatalog> catalog);

    const QList<Entry> &entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }
    // Of all the product's lines.
    qint64 quantityOf(const QString &productId) const;
    // Of the product's line without a serial; below 1 the line goes.
    void setQuantity(const QString &productId, qint64 quantity);
    // One unit with its serial, on a line of its own at the end.
    void addUnit(const QString &productId, const QString &serialNumber);
    bool hasSerial(const QString &serialNumber) const;
    void removeAt(qsizetype row);
    void clear();

    qint64 units() const;
    // The lines whose product the catalog has, priced as it prices them now.
    QList<CartLine> lines() const;
    // The first product in the cart the catalog does not have, if any.
    std::optional<QString> unknownProduct() const;
    // The cart parked for `cashierId`, in the base currency; none when its total does not fit.
    std::optional<HoldSaleInput> heldSale(
        const QString &cashierId, const std::optional<QString> &drawerSessionId) const;
    // Of the lines whose product the catalog has, in minor units of the base currency; none
    // when it does not fit in 64 bits.
    std::optional<qint64> totalMinor() const;
    // "USD 7.00"; a dash when the total does not fit.
    QString totalText() const;
    // The total as it would be with one product's quantity (of all its lines) changed.
    std::optional<qint64> totalWith(const QString &productId, qint64 quantity) const;

Q_SIGNALS:
    // Any change of a quantity or of the lines.
    void cartChanged();

private:
    // The product's line without a serial, or -1.
    qsizetype indexOf(const QString &productId) const;

    std::shared_ptr<const RegisterCatalog> m_catalog;
    QList<Entry> m_entries;
};
