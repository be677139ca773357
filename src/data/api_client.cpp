/*
 * Builds the terminal's requests to the back office and turns the replies into values the terminal
 * can store. Activation goes out without a token; the other calls read the session's token when
 * they are made, so an enrolment has to have filled the session first. An activation reply passes
 * through credentialsFromActivation, and fiscal replies are split into entries that are each read
 * on their own.
 */
#include "api_client.h"

#include "data/session.h"

namespace {

// The store and company names are optional members of optional objects.
std::optional<QString> nestedText(const Json &reply, const char *object, const char *key)
{
    const auto found = reply.find(object);
    // A missing object, or null or text in its place, counts as no name, so an enrolment does not
    // fail over it.
    if (found == reply.end() || !found->is_object())
        return std::nullopt;
    return optionalText(*found, key, object);
}

} // namespace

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

QCoro::Task<ReplyBytes> ApiClient::bootstrap()
{
    // The body is spooled to a temporary file instead of being held in memory, under the catalog
    // limits, since the ordinary call limits are meant for small replies.
    return m_http.download(
        "GET", QStringLiteral("/sync/bootstrap"), m_session.terminalToken(), m_limits.catalog);
}

QCoro::Task<Json> ApiClient::syncOutbox(Json events)
{
    return m_http.sendForObject("POST", QStringLiteral("/sync/outbox"), m_session.terminalToken(),
        m_limits.calls, Json{{"events", std::move(events)}});
}

QCoro::Task<QList<Json>> ApiClient::fiscalStatus(QStringList saleIds)
{
    // Ids are joined by commas, so a and b are asked for as "saleIds=a,b".
    if (saleIds.isEmpty())
        co_return {};
    // Sale ids are UUIDs made here, so they go into the query as they are.
    const QString text = co_await m_http.send("GET",
        QStringLiteral("/sync/fiscal-status?saleIds=") + saleIds.join(u','),
        m_session.terminalToken(), m_limits.calls);
    // The plain text is fetched because sendForObject would throw on the list expected here.
    co_return fiscalStatusEntries(text);
}

TerminalCredentials credentialsFromActivation(const Json &reply)
{
    const char *where = "activation reply";
    // Only an absent or null terminalId falls back to storeId; one of the wrong kind reaches
    // requireText and throws.
    const QString terminalId = reply.contains("terminalId") && !reply["terminalId"].is_null()
        ? requireText(reply, "terminalId", where)
        : requireText(reply, "storeId", where);
    return {.branchId = requireText(reply, "branchId", where),
        .companyName = nestedText(reply, "tenant", "companyName"),
        .storeName = nestedText(reply, "store", "name"),
        .tenantId = requireText(reply, "tenantId", where),
        .terminalId = terminalId,
        .terminalToken = requireText(reply, "terminalToken", where)};
}

QList<Json> fiscalStatusEntries(const QString &replyText)
{
    const Json reply = parseJson(toStd(replyText));
    if (!reply.is_array())
        return {};
    return QList<Json>(reply.begin(), reply.end());
}

std::optional<UpdateSaleFiscalInput> fiscalUpdateFromStatus(const Json &entry)
{
    const char *where = "fiscal status";
    const std::optional<QString> saleId = optionalText(entry, "saleId", where);
    // Without a sale id there is no sale to update, whatever else the entry says.
    if (!saleId)
        return std::nullopt;
    return UpdateSaleFiscalInput{.fiscalNumber = optionalText(entry, "fiscalNumber", where),
        .qrUrl = optionalText(entry, "qrUrl", where),
        .saleId = *saleId,
        .status = optionalText(entry, "status", where)};
}
