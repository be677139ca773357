#include "notice_queue.h"

NoticeQueue::NoticeQueue(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(shownForMs);
    connect(&m_timer, &QTimer::timeout, this, &NoticeQueue::showNext);
}

void NoticeQueue::show(const QString &text)
{
    m_waiting.append(text);
    if (!m_timer.isActive())
        showNext();
}

void NoticeQueue::dismiss()
{
    m_timer.stop();
    showNext();
}

void NoticeQueue::showNext()
{
    m_current = m_waiting.isEmpty() ? QString() : m_waiting.takeFirst();
    if (!m_current.isEmpty())
        m_timer.start();
    Q_EMIT currentChanged();
}
