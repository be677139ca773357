/*
 * Swaps Qt's process-wide message handler for one that files warning texts in a list, and puts the
 * earlier handler back on destruction; meanwhile no message reaches that earlier handler.
 */
#pragma once

// Collects the warnings logged while it lives.

#include <QStringList>
#include <QtGlobal>

class WarningCapture
{
public:
    WarningCapture()
    {
        s_warnings.clear();
        m_previous = qInstallMessageHandler(&collect);
    }
    ~WarningCapture() { qInstallMessageHandler(m_previous); }
    WarningCapture(const WarningCapture &) = delete;
    WarningCapture &operator=(const WarningCapture &) = delete;

    const QStringList &warnings() const { return s_warnings; }

private:
    static void collect(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (type == QtWarningMsg)
            s_warnings.append(message);
    }
    // Static because a message handler is a plain function without an instance; a new capture
    // empties it.
    static inline QStringList s_warnings;
    QtMessageHandler m_previous = nullptr;
};
