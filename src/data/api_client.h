#pragma once

// The terminal's own calls to the back office, with the terminal token of the moment.

#include "data/back_office_http.h"
#include "data/pos_repository.h"
#include "data/session.h"
#include "utils/json.h"

#include <QList>
#include <QStringList>

class TerminalSession;

// The bootstrap download is the whole catalog. The sandbox's measures 272,894,811 bytes at
// 1,000,000 products (about 273 bytes a product with its stock row): 1 GiB leaves room for
// longer descriptions, and 30 minutes lets that arrive over a 1.5 Mbit/s shop line. A link that
// goes silent is still given up after the silence limit.
inline constexpr ReplyLimits kCatalogLimits{std::chrono::minutes(30), qint64(1) << 30};

struct ApiClientLimits {
    ReplyLimits calls = kCallLimits;
    ReplyLimits catalog = kCatalogLimits;
};

class ApiClient
{
public:
    ApiClient(
        TerminalSession &session, QUrl baseUrl, QString caFile = {}, ApiClientLimits limits = {});

    QCoro::Task<Json> activate(QString code);
    // The catalog reply as UTF-8 text, for PosRepository::hydrate to read as it stores it.
    QCoro::Task<ReplyBytes> bootstrap();
    // `events`: the array of outbox envelopes.
    QCoro::Task<Json> syncOutbox(Json events);
    // Empty without asking when there are no ids; a reply that is not an array gives none.
    QCoro::Task<QList<Json>> fiscalStatus(QStringList saleIds);

private:
    TerminalSession &m_session;
    BackOfficeHttp m_http;
    ApiClientLimits m_limits;
};

// The credentials an activation reply grants (its terminalId, else its storeId, names the
// terminal). Throws JsonShapeError when one it must carry is missing or not text.
TerminalCredentials credentialsFromActivation(const Json &reply);

// The entries of a fiscal-status reply; none when it is not a list. Text that is not JSON throws
// Json::parse_error.
QList<Json> fiscalStatusEntries(const QString &replyText);

// What one entry says about its sale; none without a sale id. Throws JsonShapeError for a
// member of the wrong kind.
std::optional<UpdateSaleFiscalInput> fiscalUpdateFromStatus(const Json &entry);
