#pragma once

// Starts the back-office sandbox for one test on a free loopback port and stops it again when
// the object goes. The test target links `backoffice_sandbox_location`, which tells where the
// executable is.
//
//     SandboxProcess sandbox({.tls = true, .arguments = {"--fiscalization", "on"}});
//     client.setBaseUrl(sandbox.baseUrl());           // https://127.0.0.1:PORT/api
//     sandbox.setFaults(R"({"status500": 1})");       // the next outbox upload answers 500
//     sandbox.get("/__control/applied");              // {"<clientEventId>": 1, ...}

#ifndef ORVANE_SANDBOX_EXECUTABLE
#error "link the test with backoffice_sandbox_location"
#endif

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <stdexcept>
#include <string>

struct SandboxProcessOptions {
    bool tls = false;
    QStringList arguments; // further sandbox options, such as {"--products", "5000"}
};

class SandboxProcess
{
public:
    using Options = SandboxProcessOptions;

    explicit SandboxProcess(const Options &options = {})
    {
        QStringList arguments{"--port", "0", "--quiet", "--exit-with-parent"};
        if (options.tls)
            arguments << "--tls";
        arguments << options.arguments;
        // Its stderr (rejected events, failures) shows up in the test's own output.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(ORVANE_SANDBOX_EXECUTABLE), arguments);
        if (!m_process.waitForStarted(10000))
            throw std::runtime_error(
                "the sandbox did not start: " + m_process.errorString().toStdString());
        try {
            m_origin = readLine(QStringLiteral("sandbox listening on "));
            if (options.tls)
                m_certificatePath = readLine(QStringLiteral("sandbox certificate "));
        } catch (...) {
            stop();
            throw;
        }
    }

    ~SandboxProcess() { stop(); }

    SandboxProcess(const SandboxProcess &) = delete;
    SandboxProcess &operator=(const SandboxProcess &) = delete;

    // "http://127.0.0.1:PORT" or "https://127.0.0.1:PORT": the downloads origin.
    QString origin() const { return m_origin; }
    // The terminal's back-office base URL.
    QString baseUrl() const { return m_origin + QStringLiteral("/api"); }
    // The self-signed certificate to trust as the CA file; empty without TLS.
    QString certificatePath() const { return m_certificatePath; }

    // Replaces the fault plan of one path (default "/api/sync/outbox"); see the sandbox README.
    void setFaults(const QByteArray &planJson) { send("POST", "/__control/faults", planJson); }
    void clearFaults() { send("DELETE", "/__control/faults"); }
    // The body of a GET on the sandbox, such as "/__control/applied" or "/__control/events".
    QByteArray get(const QString &path) { return send("GET", path); }

    // The back office goes away now, as a store's line does: requests in flight fail.
    void stop()
    {
        // SIGTERM lets the sandbox remove its temporary state folder.
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

private:
    QString readLine(const QString &prefix)
    {
        // Generous: a sanitizer build on a busy machine takes seconds to make a large catalog.
        QElapsedTimer clock;
        clock.start();
        while (!m_process.canReadLine()) {
            const qint64 left = 60000 - clock.elapsed();
            if (left <= 0 || m_process.state() == QProcess::NotRunning
                || !m_process.waitForReadyRead(int(left)))
                throw std::runtime_error("the sandbox did not say where it listens (exit code "
                    + std::to_string(m_process.exitCode()) + ")");
        }
        const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
        if (!line.startsWith(prefix))
            throw std::runtime_error(
                "unexpected first lines from the sandbox: " + line.toStdString());
        return line.mid(prefix.size());
    }

    // A blocking request for test set-up and checks; waits in a local event loop.
    QByteArray send(const QByteArray &verb, const QString &path, const QByteArray &body = {})
    {
        QNetworkRequest request(QUrl(m_origin + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        if (!m_certificatePath.isEmpty()) {
            QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
            ssl.setCaCertificates(QSslCertificate::fromPath(m_certificatePath));
            request.setSslConfiguration(ssl);
        }
        QNetworkAccessManager network;
        std::unique_ptr<QNetworkReply> reply(network.sendCustomRequest(request, verb, body));
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const QByteArray answer = reply->readAll();
        if (reply->error() != QNetworkReply::NoError)
            throw std::runtime_error("sandbox " + verb.toStdString() + " " + path.toStdString()
                + " failed: " + reply->errorString().toStdString() + " " + answer.toStdString());
        return answer;
    }

    QProcess m_process;
    QString m_origin;
    QString m_certificatePath;
};
