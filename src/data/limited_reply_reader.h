#pragma once

// Reads a back-office reply's body as it arrives and cuts the reply off once it outlives its
// deadline or outgrows its byte limit, so neither a trickle nor an endless body can hold the
// terminal forever or exhaust its memory.

#include "data/back_office_http.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QTimer>

class LimitedReplyReader
{
public:
    enum class Breach { None, Deadline, TooLarge };

    // Watches `reply` from now until this reader is destroyed; `reply` must outlive it.
    LimitedReplyReader(QNetworkReply &reply, ReplyLimits limits);

    Breach breach() const { return m_breach; }
    // The whole body, once the reply has finished within its limits.
    QByteArray takeBody();

private:
    void read();
    void stop(Breach breach);

    QNetworkReply &m_reply;
    qint64 m_maxBytes;
    QByteArray m_body;
    QTimer m_deadline;
    Breach m_breach = Breach::None;
};
