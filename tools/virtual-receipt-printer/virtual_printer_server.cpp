#include "virtual_printer_server.h"

#include "receipt_filer.h"

#include <QTcpSocket>

using namespace Qt::StringLiterals;

VirtualPrinterServer::VirtualPrinterServer(ReceiptFiler &filer, QObject *parent)
    : QObject(parent)
    , m_filer(filer)
{
    connect(&m_server, &QTcpServer::newConnection, this, &VirtualPrinterServer::accept);
}

bool VirtualPrinterServer::listen(quint16 port)
{
    if (!m_server.listen(QHostAddress::LocalHost, port))
        return false;
    writeLine(stdout, u"Listening on 127.0.0.1:%1"_s.arg(m_server.serverPort()));
    return true;
}

void VirtualPrinterServer::accept()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // The socket keeps everything it receives until it is read; the terminal closes the
        // connection once the whole receipt is sent.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            socket->deleteLater();
            Q_EMIT jobHandled(m_filer.file(socket->readAll()));
        });
    }
}
