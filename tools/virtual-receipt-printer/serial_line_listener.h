#pragma once

// Listens on a serial line like a thermal printer on a COM port: the printer holds one end of a
// pseudo-terminal pair, and the terminal opens the other end, a device node such as /dev/pts/3,
// as its serial port. A line has no connections, so a pause in the bytes ends a job.

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <memory>

class ReceiptFiler;

class SerialLineListener : public QObject
{
    Q_OBJECT

public:
    explicit SerialLineListener(ReceiptFiler &filer, QObject *parent = nullptr);
    ~SerialLineListener() override;

    // On success says where it listens ("Listening on /dev/pts/3"), in one line on standard
    // output, so scripts can read the device node.
    bool open();
    QString errorString() const { return m_error; }

Q_SIGNALS:
    // After every job, with whether all its receipts were filed.
    void jobHandled(bool allPrinted);

private:
    void read();
    void endJob();

    ReceiptFiler &m_filer;
    int m_line = -1; // the printer's end
    // The terminal's end, held open too: the line then stays up while no terminal has it open,
    // instead of hanging up after every job.
    int m_terminalEnd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_pause;
    QByteArray m_job;
    QString m_error;
};
