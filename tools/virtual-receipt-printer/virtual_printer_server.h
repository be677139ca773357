#pragma once

// Listens on 127.0.0.1 like a network thermal printer. Each connection is read to its end, then
// filed as one job.

#include <QObject>
#include <QTcpServer>

class ReceiptFiler;

class VirtualPrinterServer : public QObject
{
    Q_OBJECT

public:
    explicit VirtualPrinterServer(ReceiptFiler &filer, QObject *parent = nullptr);

    // Port 0 takes any free one. On success says where it listens, in one line on standard
    // output, so scripts can read the port.
    bool listen(quint16 port);
    QString errorString() const { return m_server.errorString(); }

Q_SIGNALS:
    // After every connection, with whether all its receipts were filed.
    void jobHandled(bool allPrinted);

private:
    void accept();

    ReceiptFiler &m_filer;
    QTcpServer m_server;
};
