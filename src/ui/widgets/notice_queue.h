#pragma once

// The window's transient notices: one shown at a time at the bottom of the window, each for a
// few seconds, the rest waiting their turn in order. A notice of a kind takes the place of the
// one of that kind shown or waiting: a newer sale's outcome makes the older one's stale.

#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QTimer>

class NoticeQueue : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString current READ current NOTIFY currentChanged)

public:
    explicit NoticeQueue(QObject *parent = nullptr);

    QString current() const { return m_current.text; }
    // The notice shown, if any, and those waiting.
    qsizetype size() const { return (m_current.text.isEmpty() ? 0 : 1) + m_waiting.size(); }

    Q_INVOKABLE void show(const QString &text, const QString &kind = {});
    // Ends the current notice early; the next one, if any, follows at once.
    Q_INVOKABLE void dismiss();

    static constexpr int shownForMs = 4000;

Q_SIGNALS:
    void currentChanged();

private:
    struct Notice {
        QString text;
        QString kind;
    };

    void showNext();

    Notice m_current;
    QList<Notice> m_waiting;
    QTimer m_timer;
};
