#include "limited_reply_reader.h"

#include <algorithm>
#include <utility>

namespace {

// An error body is only ever shown or logged, so even the catalog download allows no more.
constexpr qint64 kErrorBodyLimit = kCallLimits.maxBytes;

// Qt's network thread stops reading the socket once this much waits unread in the reply, so a
// server faster than the event loop cannot pile its bytes up in memory.
constexpr qint64 kReadAhead = qint64(256) << 10;

} // namespace

LimitedReplyReader::LimitedReplyReader(QNetworkReply &reply, ReplyLimits limits, QIODevice *spool)
    : m_reply(reply)
    , m_maxBytes(limits.maxBytes)
    , m_spool(spool)
{
    // Qt hands the limit to its network thread only once the request has started there. One
    // without a body has started by now, so the limit set here reaches that thread before the
    // reply's first bytes. One with a body starts from the event loop, and a limit set before
    // then is lost: it is set again once the start Qt has queued has run.
    reply.setReadBufferSize(kReadAhead);
    QMetaObject::invokeMethod(
        &reply, [reply = &reply] { reply->setReadBufferSize(kReadAhead); }, Qt::QueuedConnection);
    m_deadline.setSingleShot(true);
    QObject::connect(&m_deadline, &QTimer::timeout, [this] { stop(Breach::Deadline); });
    // A Content-Length beyond the limit ends the reply before its body arrives.
    QObject::connect(&reply, &QNetworkReply::metaDataChanged, &m_deadline, [this] { read(); });
    QObject::connect(&reply, &QNetworkReply::readyRead, &m_deadline, [this] { read(); });
    m_deadline.start(limits.deadline);
}

QByteArray LimitedReplyReader::takeBody()
{
    keep(m_reply.readAll());
    return std::exchange(m_body, {});
}

// An error body is only ever shown or logged: it stays in memory, small as it is.
bool LimitedReplyReader::spooling() const
{
    return m_spool && m_reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() < 400;
}

void LimitedReplyReader::keep(const QByteArray &chunk)
{
    m_received += chunk.size();
    if (!spooling())
        m_body += chunk;
    else if (m_spool->write(chunk) != chunk.size())
        stop(Breach::Unsaved);
}

void LimitedReplyReader::read()
{
    if (m_breach != Breach::None)
        return;
    const bool refused = m_reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() >= 400;
    const qint64 limit = refused ? std::min(m_maxBytes, kErrorBodyLimit) : m_maxBytes;
    const qint64 announced = m_reply.header(QNetworkRequest::ContentLengthHeader).toLongLong();
    // Room for an announced body at once: growing step by step would copy a body over and over
    // and, for a moment, hold it twice.
    if (!spooling() && announced <= limit && announced > m_body.capacity())
        m_body.reserve(announced);
    // No more than has arrived: read() sets aside all it is allowed, a gigabyte for a catalog,
    // on every call.
    keep(m_reply.read(std::min(limit + 1 - m_received, m_reply.bytesAvailable())));
    if (m_received > limit || announced > limit)
        stop(Breach::TooLarge);
}

// Queued: aborting finishes the reply, which resumes the waiting coroutine and would end this
// reader while its own signal is still being delivered.
void LimitedReplyReader::stop(Breach breach)
{
    if (m_breach != Breach::None || m_reply.isFinished())
        return;
    m_breach = breach;
    QMetaObject::invokeMethod(
        &m_reply,
        [reply = &m_reply] {
            if (!reply->isFinished())
                reply->abort();
        },
        Qt::QueuedConnection);
}
