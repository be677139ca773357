#pragma once

// The virtual receipt printer program as a test's network printer: on a free loopback port,
// filing into a temporary folder, exiting after one connection.

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <stdexcept>

// The program on a free loopback port, filing into a temporary folder and exiting after one
// connection.
class VirtualPrinterProcess
{
public:
    VirtualPrinterProcess()
    {
        m_process.start(QStringLiteral(ORVANE_VIRTUAL_RECEIPT_PRINTER),
            {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--out"),
                m_folder.path(), QStringLiteral("--once")});
        const QString line = readLine();
        static const QRegularExpression listening(
            QStringLiteral("^Listening on 127\\.0\\.0\\.1:(\\d+)$"));
        const auto match = listening.match(line);
        if (!match.hasMatch())
            throw std::runtime_error("unexpected first line: " + line.toStdString());
        m_port = match.captured(1).toUShort();
    }

    ~VirtualPrinterProcess()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    quint16 port() const { return m_port; }
    QDir folder() const { return QDir(m_folder.path()); }

    // Waits for the exit that follows the connection; its remaining output and status.
    QString finish(int *exitCode)
    {
        // It may have ended already, while the test's event loop ran.
        if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(10000))
            throw std::runtime_error("the printer did not exit after the connection");
        *exitCode = m_process.exitCode();
        return QString::fromUtf8(m_process.readAllStandardOutput()).trimmed();
    }

    QString errors() { return QString::fromUtf8(m_process.readAllStandardError()); }

private:
    QString readLine()
    {
        QElapsedTimer clock;
        clock.start();
        while (!m_process.canReadLine()) {
            if (clock.elapsed() > 10000 || !m_process.waitForReadyRead(1000))
                throw std::runtime_error(
                    "the printer said nothing: " + m_process.readAllStandardError().toStdString());
        }
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }

    QTemporaryDir m_folder;
    QProcess m_process;
    quint16 m_port = 0;
};
