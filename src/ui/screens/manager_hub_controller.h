#pragma once

// The manager hub: the manager's profile, the branch's products and staff from the back
// office, fetched together on start and on refresh.

#include "data/manager_api_client.h"
#include "screen_controller.h"

#include <QVariantList>

#include <optional>

class ManagerHubController : public ScreenController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // Empty unless the last load failed.
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString welcomeText READ welcomeText NOTIFY changed)
    Q_PROPERTY(QString summaryText READ summaryText NOTIFY changed)
    // [{sku, description, price}] for the first rows of the inventory.
    Q_PROPERTY(QVariantList productRows READ productRows NOTIFY changed)
    // "… and N more SKUs", or empty when every product has its row.
    Q_PROPERTY(QString moreText READ moreText NOTIFY changed)

public:
    explicit ManagerHubController(QObject *parent = nullptr);
    explicit ManagerHubController(AppState &state, QObject *parent = nullptr);

    bool loading() const { return m_loading; }
    QString errorText() const { return m_error.value_or(QString()); }
    QString welcomeText() const;
    QString summaryText() const;
    QVariantList productRows() const;
    QString moreText() const;

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void signOut();
    // The signed-in manager approves the reset by being signed in; it still asks first.
    Q_INVOKABLE void resetTerminal();

    // Loads the hub's data.
    void start() override;

    // "$" and the price in hundredths, whatever the currency.
    static QString formatPrice(qint64 priceMinor);

    static constexpr int listedProducts = 20;

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> load();
    QCoro::Task<> confirmReset();

    bool m_loading = true;
    std::optional<QString> m_error;
    ManagerProfile m_profile;
    QList<ManagerProduct> m_products;
    qsizetype m_staffCount = 0;
};
