#pragma once

// The virtual receipt printer program as a test's network or serial printer: on a free loopback
// port (and a pseudo-terminal), filing into a temporary folder, exiting after one job.

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <stdexcept>

enum class PrinterLine { network, serial };

class VirtualPrinterProcess
{
public:
    explicit VirtualPrinterProcess(PrinterLine line = PrinterLine::network)
    {
        QStringList arguments{QStringLiteral("--port"), QStringLiteral("0"),
            QStringLiteral("--out"), m_folder.path(), QStringLiteral("--once")};
        if (line == PrinterLine::serial)
            arguments.append(QStringLiteral("--serial"));
        m_process.start(QStringLiteral(ORVANE_VIRTUAL_RECEIPT_PRINTER), arguments);
        static const QRegularExpression network(
            QStringLiteral("^Listening on 127\\.0\\.0\\.1:(\\d+)$"));
        m_port = listeningOn(network).toUShort();
        if (line == PrinterLine::serial) {
            static const QRegularExpression serial(QStringLiteral("^Listening on (/dev/.+)$"));
            m_devicePath = listeningOn(serial);
        }
    }

    ~VirtualPrinterProcess()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    quint16 port() const { return m_port; }
    // The serial line's device node, for the terminal to open as its port.
    const QString &devicePath() const { return m_devicePath; }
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
    // The next line, which must say where the printer listens: what the pattern captures.
    QString listeningOn(const QRegularExpression &pattern)
    {
        const QString line = readLine();
        const auto match = pattern.match(line);
        if (!match.hasMatch())
            throw std::runtime_error("unexpected line: " + line.toStdString());
        return match.captured(1);
    }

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
    QString m_devicePath;
};
