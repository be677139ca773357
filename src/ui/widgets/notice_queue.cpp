/*
 * Feeds messages one at a time to the property the window shows, with a single-shot timer that
 * moves on to the next at each timeout.
 */
#include "notice_queue.h"

NoticeQueue::NoticeQueue(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(shownForMs);
    connect(&m_timer, &QTimer::timeout, this, &NoticeQueue::showNext);
}

void NoticeQueue::show(const QString &text, const QString &kind)
{
    if (!kind.isEmpty()) {
        if (m_current.kind == kind) {
            m_current.text = text;
            m_timer.start(); // its full time, as a new notice
            Q_EMIT currentChanged();
            return;
        }
        m_waiting.removeIf([&kind](const Notice &waiting) { return waiting.kind == kind; });
    }
    m_waiting.append({text, kind});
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
    m_current = m_waiting.isEmpty() ? Notice() : m_waiting.takeFirst();
    // With nothing left the timer stays idle, which is how show() knows to display the next
    // message at once.
    if (!m_current.text.isEmpty())
        m_timer.start();
    Q_EMIT currentChanged();
}
