#pragma once

// Listens on 127.0.0.1 like a network thermal printer. Each connection is read to its end, then
// decoded; every receipt in it is filed as a picture and a text, and reported in one line on
// standard output (a rejected one also on standard error, with its reason).

#include <QDir>
#include <QObject>
#include <QTcpServer>

class VirtualPrinterServer : public QObject
{
    Q_OBJECT

public:
    explicit VirtualPrinterServer(QDir outputDir, QObject *parent = nullptr);

    // Port 0 takes any free one. On success says where it listens, as the first line on standard
    // output, so scripts can read the port.
    bool listen(quint16 port);
    QString errorString() const { return m_server.errorString(); }

Q_SIGNALS:
    // After every connection, with whether all its receipts were filed.
    void connectionHandled(bool allPrinted);

private:
    void accept();
    bool handle(const QByteArray &stream);

    QDir m_outputDir;
    QTcpServer m_server;
    int m_receiptCount = 0;
};
