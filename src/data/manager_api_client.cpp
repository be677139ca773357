/*
 * Sends a branch manager's requests and turns the replies into small records. Signing in only
 * returns the token; the other calls take theirs from the session as they start, so the caller has
 * to put it there first. Products are read leniently, so one odd entry cannot fail the list, while
 * the sign-in reply and the profile are read strictly.
 */
#include "manager_api_client.h"

#include "data/session.h"
#include "utils/money.h"

namespace {

QString textOrEmpty(const Json &object, const char *key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string()
        ? QString::fromStdString(found->get<std::string>())
        : QString();
}

} // namespace

ManagerProduct ManagerProduct::fromJson(const Json &product)
{
    // An entry that is no object becomes an empty product, so the list keeps one record for each
    // element of the reply.
    if (!product.is_object())
        return {};
    ManagerProduct read{
        .sku = textOrEmpty(product, "sku"), .description = textOrEmpty(product, "description")};
    if (const auto price = product.find("price_minor"); price != product.end()) {
        // A number or a text; either way only a whole number counts.
        const QString text = price->is_string() ? QString::fromStdString(price->get<std::string>())
                                                : QString::fromStdString(price->dump());
        // The price 1250 is dumped as 1250 and matches the text "1250"; 12.5 or null does not
        // parse and gives 0.
        read.priceMinor = parseDecimalInteger(text).value_or(0);
    }
    return read;
}

ManagerProfile ManagerProfile::fromJson(const Json &profile)
{
    return {.fullName = optionalText(profile, "fullName", "profile")};
}

std::optional<QString> managerAccessToken(const Json &loginReply)
{
    const char *where = "sign-in reply";
    const std::optional<QString> role = optionalText(loginReply, "role", where);
    // A missing role compares unequal to both names, so it is turned away too.
    if (role != u"MANAGER" && role != u"SUPER_ADMIN")
        return std::nullopt;
    // Required only here: a permitted role without a token is a malformed reply, not a refusal.
    return requireText(loginReply, "accessToken", where);
}

ManagerApiClient::ManagerApiClient(TerminalSession &session, QUrl baseUrl, QString caFile)
    : m_session(session)
    , m_http(std::move(baseUrl), std::move(caFile))
{
}

// Signing in is what obtains a token, so it never sends one.
QCoro::Task<std::optional<QString>> ManagerApiClient::login(QString email, QString password)
{
    const Json reply = co_await m_http.sendForObject("POST", QStringLiteral("/auth/login"),
        std::nullopt, kCallLimits, Json{{"email", toStd(email)}, {"password", toStd(password)}});
    co_return managerAccessToken(reply);
}

QCoro::Task<ManagerProfile> ManagerApiClient::profile()
{
    const Json reply = co_await m_http.sendForObject(
        "GET", QStringLiteral("/auth/me"), m_session.managerToken(), kCallLimits);
    co_return ManagerProfile::fromJson(reply);
}

QCoro::Task<QList<ManagerProduct>> ManagerApiClient::listProducts()
{
    const Json reply = co_await m_http.sendForArray(
        "GET", QStringLiteral("/inventory/products"), m_session.managerToken(), kCallLimits);
    QList<ManagerProduct> products;
    products.reserve(qsizetype(reply.size()));
    for (const Json &product : reply)
        products.append(ManagerProduct::fromJson(product));
    co_return products;
}

QCoro::Task<qsizetype> ManagerApiClient::staffCount()
{
    // Only the array's length is used, so the shape of its entries does not matter.
    const Json reply = co_await m_http.sendForArray(
        "GET", QStringLiteral("/employees"), m_session.managerToken(), kCallLimits);
    co_return qsizetype(reply.size());
}
