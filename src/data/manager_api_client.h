#pragma once

// A branch manager's calls to the back office, with the manager token of the moment, and the
// records their replies are read into.

#include "data/back_office_http.h"
#include "utils/json.h"

#include <QList>

#include <optional>

class TerminalSession;

// The signed-in manager's own account.
struct ManagerProfile {
    std::optional<QString> fullName;

    // Throws JsonShapeError for a name that is not text.
    static ManagerProfile fromJson(const Json &profile);
};

// The access token of a sign-in reply when its role may use the manager tablet (a manager or a
// super admin); none for any other role, whose reply is read no further.
std::optional<QString> managerAccessToken(const Json &loginReply);

// One product of the branch's inventory, read leniently: a text that is absent or not text is
// empty, and a price that is no whole number (as a JSON number or as text) is 0.
struct ManagerProduct {
    QString sku;
    QString description;
    qint64 priceMinor = 0;

    static ManagerProduct fromJson(const Json &product);
};

class ManagerApiClient
{
public:
    ManagerApiClient(TerminalSession &session, QUrl baseUrl, QString caFile = {});

    // The reply's managerAccessToken.
    QCoro::Task<std::optional<QString>> login(QString email, QString password);
    QCoro::Task<ManagerProfile> profile();
    QCoro::Task<QList<ManagerProduct>> listProducts();
    // How many people the branch's staff list holds.
    QCoro::Task<qsizetype> staffCount();

private:
    TerminalSession &m_session;
    BackOfficeHttp m_http;
};
