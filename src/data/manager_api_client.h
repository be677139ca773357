#pragma once

// A branch manager's calls to the back office, with the manager token of the moment.

#include "data/back_office_http.h"
#include "utils/json.h"

#include <QList>

class TerminalSession;

class ManagerApiClient
{
public:
    ManagerApiClient(TerminalSession &session, QUrl baseUrl, QString caFile = {});

    QCoro::Task<Json> login(QString email, QString password);
    QCoro::Task<Json> profile();
    QCoro::Task<QList<Json>> listProducts();
    QCoro::Task<QList<Json>> listStaff();

private:
    TerminalSession &m_session;
    BackOfficeHttp m_http;
};
