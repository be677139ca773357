/*
 * Joins a refusal's status and body into the text of what(), and words the same pair for the user.
 */
#include "api_exception.h"

#include "utils/api_errors.h"

// The base class is built first, so its text reads the body before the move empties it.
ApiException::ApiException(int statusCode, QString body)
    : std::runtime_error(
        QStringLiteral("ApiException(%1): %2").arg(statusCode).arg(body).toStdString())
    , m_statusCode(statusCode)
    , m_body(std::move(body))
{
}

QString ApiException::userMessage() const
{
    return friendlyApiMessage(m_body, m_statusCode);
}
