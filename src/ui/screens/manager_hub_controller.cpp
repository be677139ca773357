/*
 * Fetches the manager's profile, the branch's products and the staff count, and turns them into
 * texts and rows for the view. load() replaces the three results together or not at all, so a
 * failed refresh sets the error text and leaves the earlier data in place. Signing out and
 * resetting go through the state, the reset after the same question that the cashier sign-in asks.
 */
#include "manager_hub_controller.h"

#include "data/database.h"
#include "data/manager_api_client.h"
#include "data/session.h"
#include "interface_context.h"
#include "login_controller.h"
#include "utils/caught.h"
#include "utils/money.h"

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
    const QString name = m_profile.fullName.value_or(QString());
    return QStringLiteral("Welcome, ") + (name.isEmpty() ? QStringLiteral("Manager") : name);
}

QString ManagerHubController::summaryText() const
{
    return QStringLiteral("Branch inventory (%1 SKUs) · Staff (%2)")
        .arg(m_products.size())
        .arg(m_staffCount);
}

QVariantList ManagerHubController::productRows() const
{
    QVariantList rows;
    // mid() stops at the end of a shorter list. With 23 products and a limit of 20, this gives 20
    // rows and moreText() reports the other 3.
    for (const ManagerProduct &product : m_products.mid(0, listedProducts)) {
        rows.append(QVariantMap{{QStringLiteral("sku"), product.sku},
            {QStringLiteral("description"), product.description},
            {QStringLiteral("price"), formatPrice(product.priceMinor)}});
    }
    return rows;
}

QString ManagerHubController::moreText() const
{
    if (m_products.size() <= listedProducts)
        return {};
    return QStringLiteral("… and %1 more SKUs").arg(m_products.size() - listedProducts);
}

QString ManagerHubController::formatPrice(qint64 priceMinor)
{
    // The sign is fixed and the currency is not looked up.
    return u'$' + decimalText(priceMinor);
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
    // The requests run side by side: a failure is kept instead of thrown, so no request is
    // abandoned while the others are awaited.
    ManagerApiClient &api = state().managerApi();
    // Calling each function already starts its request, as QCoro tasks do not wait to be awaited.
    // Putting co_await on these lines would run them one after another.
    auto profileRequest = caught(api.profile());
    auto productsRequest = caught(api.listProducts());
    auto staffRequest = caught(api.staffCount());
    Caught<ManagerProfile> profile = co_await std::move(profileRequest);
    Caught<QList<ManagerProduct>> products = co_await std::move(productsRequest);
    Caught<qsizetype> staff = co_await std::move(staffRequest);
    // Tested only after all three have finished; until here just the locals are used, so it does
    // not matter if the controller has gone.
    if (!self)
        co_return;
    // When several requests fail, one message is shown: the profile's first, then the products',
    // then the staff count's.
    if (const std::exception_ptr failure = profile.failure ? profile.failure
            : products.failure                             ? products.failure
                                                           : staff.failure) {
        m_error = failureText(failure);
    } else {
        // With no failure kept, each value is present and can be taken without a test.
        m_profile = std::move(*profile.value);
        m_products = std::move(*products.value);
        m_staffCount = *staff.value;
    }
    m_loading = false;
    Q_EMIT changed();
}

void ManagerHubController::signOut()
{
    launch(state().logoutManager(), QStringLiteral("Could not sign out: "));
}

void ManagerHubController::resetTerminal()
{
    launch(confirmReset());
}

QCoro::Task<> ManagerHubController::confirmReset()
{
    QPointer self(this);
    const qint64 unsent = co_await state().database().pendingOutboxCount();
    if (!self || !dialogs())
        co_return;
    const QString store = state().session().storeName().value_or(QString());
    // The question comes before the controller is tested again, since it may be destroyed while
    // the dialog is open.
    if (!co_await dialogs()->confirm(LoginController::resetQuestion(store, unsent)) || !self)
        co_return;
    // The name handed to the reset is the session's manager, or "Branch manager" when the session
    // has none.
    co_await state().resetTerminal(
        state().session().managerName().value_or(QStringLiteral("Branch manager")));
}
