#include "manager_api_client.h"

#include "data/session.h"

namespace {

QList<Json> toList(const Json &array)
{
    return QList<Json>(array.begin(), array.end());
}

} // namespace

ManagerApiClient::ManagerApiClient(TerminalSession &session, QUrl baseUrl, QString caFile)
    : m_session(session)
    , m_http(std::move(baseUrl), std::move(caFile))
{
}

// Signing in is what obtains a token, so it never sends one.
QCoro::Task<Json> ManagerApiClient::login(QString email, QString password)
{
    return m_http.sendForObject("POST", QStringLiteral("/auth/login"), std::nullopt,
        Json{{"email", toStd(email)}, {"password", toStd(password)}});
}

QCoro::Task<Json> ManagerApiClient::profile()
{
    return m_http.sendForObject("GET", QStringLiteral("/auth/me"), m_session.managerToken());
}

QCoro::Task<QList<Json>> ManagerApiClient::listProducts()
{
    co_return toList(co_await m_http.sendForArray(
        "GET", QStringLiteral("/inventory/products"), m_session.managerToken()));
}

QCoro::Task<QList<Json>> ManagerApiClient::listStaff()
{
    co_return toList(co_await m_http.sendForArray(
        "GET", QStringLiteral("/employees"), m_session.managerToken()));
}
