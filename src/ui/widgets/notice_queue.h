#pragma once

// The window's transient notices: one shown at a time at the bottom of the window, each for a
// few seconds, the rest waiting their turn in order.

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QTimer>

class NoticeQueue : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString current READ current NOTIFY currentChanged)

public:
    explicit NoticeQueue(QObject *parent = nullptr);

    QString current() const { return m_current; }
    // The notice shown, if any, and those waiting.
    qsizetype size() const { return (m_current.isEmpty() ? 0 : 1) + m_waiting.size(); }

    Q_INVOKABLE void show(const QString &text);
    // Ends the current notice early; the next one, if any, follows at once.
    Q_INVOKABLE void dismiss();

    static constexpr int shownForMs = 4000;

Q_SIGNALS:
    void currentChanged();

private:
    void showNext();

    QString m_current;
    QStringList m_waiting;
    QTimer m_timer;
};
