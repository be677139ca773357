#include "manager_hub_controller.h"

#include "data/manager_api_client.h"
#include "interface_context.h"
#include "utils/money.h"

namespace {

template <typename T> struct Fetched {
    std::optional<T> value;
    std::exception_ptr failure;
};

// Lets the three requests run side by side: a failure is kept instead of thrown, so no request
// is abandoned while the others are awaited.
template <typename T> QCoro::Task<Fetched<T>> fetched(QCoro::Task<T> task)
{
    Fetched<T> result;
    try {
        result.value = co_await std::move(task);
    } catch (...) {
        result.failure = std::current_exception();
    }
    co_return result;
}

QString textOf(const Json &object, const char *key)
{
    if (!object.is_object())
        return {};
    const auto found = object.find(key);
    return found != object.end() && found->is_string()
        ? QString::fromStdString(found->get<std::string>())
        : QString();
}

} // namespace

ManagerHubController::ManagerHubController(QObject *parent)
    : ManagerHubController(InterfaceContext::appState(), parent)
{
}

ManagerHubController::ManagerHubController(AppState &state, QObject *parent)
    : ScreenController(state, parent)
{
}

void ManagerHubController::start()
{
    refresh();
}

QString ManagerHubController::welcomeText() const
{
    const QString name = textOf(m_profile, "fullName");
    return QStringLiteral("Welcome, ") + (name.isEmpty() ? QStringLiteral("Manager") : name);
}

QString ManagerHubController::summaryText() const
{
    return QStringLiteral("Branch inventory (%1 SKUs) · Staff (%2)")
        .arg(m_products.size())
        .arg(m_staff.size());
}

QVariantList ManagerHubController::productRows() const
{
    QVariantList rows;
    for (const Json &product : m_products.mid(0, listedProducts)) {
        rows.append(QVariantMap{{QStringLiteral("sku"), textOf(product, "sku")},
            {QStringLiteral("description"), textOf(product, "description")},
            {QStringLiteral("price"), formatPrice(product)}});
    }
    return rows;
}

QString ManagerHubController::moreText() const
{
    if (m_products.size() <= listedProducts)
        return {};
    return QStringLiteral("… and %1 more SKUs").arg(m_products.size() - listedProducts);
}

QString ManagerHubController::formatPrice(const Json &product)
{
    qint64 minor = 0;
    const auto price = product.is_object() ? product.find("price_minor") : product.end();
    if (price != product.end()) {
        // A number or a text; either way only a whole number counts.
        const QString text = price->is_string() ? QString::fromStdString(price->get<std::string>())
                                                : QString::fromStdString(price->dump());
        minor = parseDecimalInteger(text).value_or(0);
    }
    return u'$' + decimalText(minor);
}

void ManagerHubController::refresh()
{
    launch(load());
}

QCoro::Task<> ManagerHubController::load()
{
    QPointer self(this);
    m_loading = true;
    m_error.reset();
    Q_EMIT changed();
    ManagerApiClient &api = state().managerApi();
    auto profileRequest = fetched(api.profile());
    auto productsRequest = fetched(api.listProducts());
    auto staffRequest = fetched(api.listStaff());
    Fetched<Json> profile = co_await std::move(profileRequest);
    Fetched<QList<Json>> products = co_await std::move(productsRequest);
    Fetched<QList<Json>> staff = co_await std::move(staffRequest);
    if (!self)
        co_return;
    if (const std::exception_ptr failure = profile.failure ? profile.failure
            : products.failure                             ? products.failure
                                                           : staff.failure) {
        m_error = failureText(failure);
    } else {
        m_profile = std::move(*profile.value);
        m_products = std::move(*products.value);
        m_staff = std::move(*staff.value);
    }
    m_loading = false;
    Q_EMIT changed();
}

void ManagerHubController::signOut()
{
    launch(state().logoutManager(), QStringLiteral("Could not sign out: "));
}
