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
    enum class Breach { None, Deadline, TooLarge, Unsaved };

    // Watches `reply` from now until this reader is destroyed; `reply` must outlive it. With a
    // `spool`, a body that is no error's is written there as it arrives instead of held.
    LimitedReplyReader(QNetworkReply &reply, ReplyLimits limits, QIODevice *spool = nullptr);

    Breach breach() const { return m_breach; }
    // The whole body held, once the reply has finished within its limits; the rest of a spooled
    // one goes to its spool.
    QByteArray takeBody();

private:
    void read();
    bool spooling() const;
    void keep(const QByteArray &chunk);
    void stop(Breach breach);

    QNetworkReply &m_reply;
    qint64 m_maxBytes;
    QIODevice *m_spool;
    QByteArray m_body;
    qint64 m_received = 0;
    QTimer m_deadline;
    Breach m_breach = Breach::None;
};
