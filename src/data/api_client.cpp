#include "api_client.h"

#include "data/session.h"

ApiClient::ApiClient(TerminalSession &session, QUrl baseUrl, QString caFile, ApiClientLimits limits)
    : m_session(session)
    , m_http(std::move(baseUrl), std::move(caFile))
    , m_limits(limits)
{
}

// Activation is what obtains a token, so it never sends one.
QCoro::Task<Json> ApiClient::activate(QString code)
{
    return m_http.sendForObject("POST", QStringLiteral("/terminals/activate"), std::nullopt,
        m_limits.calls, Json{{"code", toStd(code)}});
}

QCoro::Task<QByteArray> ApiClient::bootstrap()
{
    return m_http.sendForUtf8(
        "GET", QStringLiteral("/sync/bootstrap"), m_session.terminalToken(), m_limits.catalog);
}

QCoro::Task<Json> ApiClient::syncOutbox(Json events)
{
    return m_http.sendForObject("POST", QStringLiteral("/sync/outbox"), m_session.terminalToken(),
        m_limits.calls, Json{{"events", std::move(events)}});
}

QCoro::Task<QList<Json>> ApiClient::fiscalStatus(QStringList saleIds)
{
    if (saleIds.isEmpty())
        co_return {};
    // Sale ids are UUIDs made here, so they go into the query as they are.
    const QString text = co_await m_http.send("GET",
        QStringLiteral("/sync/fiscal-status?saleIds=") + saleIds.join(u','),
        m_session.terminalToken(), m_limits.calls);
    const Json reply = parseJson(toStd(text));
    if (!reply.is_array())
        co_return {};
    co_return QList<Json>(reply.begin(), reply.end());
}
