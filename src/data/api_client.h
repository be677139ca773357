#pragma once

// The terminal's own calls to the back office, with the terminal token of the moment.

#include "data/back_office_http.h"
#include "utils/json.h"

#include <QList>
#include <QStringList>

class TerminalSession;

class ApiClient
{
public:
    ApiClient(TerminalSession &session, QUrl baseUrl, QString caFile = {});

    QCoro::Task<Json> activate(QString code);
    QCoro::Task<Json> bootstrap();
    // `events`: the array of outbox envelopes.
    QCoro::Task<Json> syncOutbox(Json events);
    // Empty without asking when there are no ids; a reply that is not an array gives none.
    QCoro::Task<QList<Json>> fiscalStatus(QStringList saleIds);

private:
    TerminalSession &m_session;
    BackOfficeHttp m_http;
};
