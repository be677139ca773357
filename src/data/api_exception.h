#pragma once

#include <QString>

#include <stdexcept>

// The back office answered with status 400 or more.
class ApiException : public std::runtime_error
{
public:
    ApiException(int statusCode, QString body);

    int statusCode() const { return m_statusCode; }
    const QString &body() const { return m_body; }
    // One sentence for the user, chosen by status and by the server's own message.
    QString userMessage() const;

private:
    int m_statusCode;
    QString m_body;
};

// The request never got a usable answer: refused, unresolvable, unreachable, cut off, silent,
// too slow or too large. The text of a failure to reach the server carries the socket wording
// that the network-failure sentence recognises.
class NetworkError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};
