// The syncing side of the network soak: a terminal enrolled at the sandbox that records sales
// and drains its outbox when told, so that the soak can kill it at any moment and start it
// again on the same files. Commands come one a line on stdin and each is answered with one line:
//
//     sell N   records N sales                     -> "sold N"
//     drain    one pass of the real sync worker    -> "drained MS SYNCED PENDING FAILED"
//     retry    puts FAILED events back to PENDING  -> "requeued N"
//
// The first start enrols the terminal with the sandbox's code and loads its catalog; every
// start says "ready" once it can take commands. End of input ends the process.

#include "data/api_client.h"
#include "data/database.h"
#include "data/file_secure_store.h"
#include "data/pos_repository.h"
#include "data/session.h"
#include "data/sync_worker.h"
#include "database_reads.h"
#include "random_cart.h"
#include "soak_limits.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QDir>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include <unistd.h>

namespace {

const ApiClientLimits kSoakLimits{.calls = {kSoakDeadline, kSoakMaxReplyBytes}};

// The soak waits for these lines; each is flushed at once, as the process can die any time.
void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

class SoakTerminal
{
public:
    SoakTerminal(const QString &stateDir, const QUrl &apiUrl, const QString &caFile)
        : m_sharedDatabase(std::make_shared<AppDatabase>(
            QDir(stateDir).filePath(QStringLiteral("orvane_pos.sqlite"))))
        , m_database(*m_sharedDatabase)
        , m_repository(m_database)
        , m_session(std::make_unique<FileSecureStore>(
              QDir(stateDir).filePath(QStringLiteral("credentials.json"))))
        , m_sharedClient(std::make_shared<ApiClient>(m_session, apiUrl, caFile, kSoakLimits))
        , m_client(*m_sharedClient)
        , m_worker(m_sharedDatabase, m_sharedClient)
    {
    }

    QCoro::Task<> prepare()
    {
        co_await m_session.load();
        if (!m_session.isActivated()) {
            const Json reply = co_await m_client.activate(QStringLiteral("123456"));
            co_await m_session.save({.branchId = QString::fromStdString(reply.at("branchId")),
                .tenantId = QString::fromStdString(reply.at("tenantId")),
                .terminalId = QString::fromStdString(reply.at("terminalId")),
                .terminalToken = QString::fromStdString(reply.at("terminalToken"))});
            co_await m_repository.hydrate(co_await m_client.bootstrap());
        }
        for (const Product &p : co_await allProducts(m_database)) {
            if (!p.requiresSerial)
                m_catalog.append(p);
        }
        if (m_catalog.isEmpty())
            throw std::runtime_error("the sandbox's catalog has nothing to sell");
    }

    QCoro::Task<QString> run(std::string command)
    {
        if (command.rfind("sell ", 0) == 0) {
            const int count = std::stoi(command.substr(5));
            for (int i = 0; i < count; ++i)
                co_await sell();
            co_return QStringLiteral("sold %1").arg(count);
        }
        if (command == "drain") {
            QElapsedTimer clock;
            clock.start();
            const SyncDrainResult result = co_await m_worker.drain();
            co_return QStringLiteral("drained %1 %2 %3 %4")
                .arg(clock.elapsed())
                .arg(result.synced)
                .arg(result.pending)
                .arg(result.failed);
        }
        if (command == "retry")
            co_return QStringLiteral("requeued %1").arg(co_await m_database.retryFailedOutbox());
        throw std::invalid_argument("unknown command: " + command);
    }

private:
    QCoro::Task<> sell()
    {
        const RandomCart cart = randomCart(m_catalog);
        co_await m_repository.recordSale({.branchId = *m_session.branchId(),
            .terminalId = *m_session.terminalId(),
            .cashierId = QStringLiteral("emp_0001"),
            .currencyCode = QStringLiteral("USD"),
            .exchangeRate = QStringLiteral("1000000"),
            .lines = cart.lines,
            .payments = {{.method = QStringLiteral("CASH"), .amountMinor = cart.totalMinor}}});
    }

    std::shared_ptr<AppDatabase> m_sharedDatabase;
    AppDatabase &m_database;
    PosRepository m_repository;
    TerminalSession m_session;
    std::shared_ptr<ApiClient> m_sharedClient;
    ApiClient &m_client;
    SyncWorker m_worker;
    QList<Product> m_catalog;
};

// Lines from stdin as they arrive, read without blocking the event loop. Waiters wait for a
// signal of this class: QSocketNotifier's own signals are private, which QCoro cannot await.
class CommandInput : public QObject
{
    Q_OBJECT
public:
    CommandInput()
    {
        connect(&m_notifier, &QSocketNotifier::activated, this, &CommandInput::readAvailable);
    }

    // None at the end of the input.
    QCoro::Task<std::optional<std::string>> next()
    {
        for (;;) {
            const qsizetype end = m_buffer.indexOf('\n');
            if (end >= 0) {
                const std::string line = m_buffer.left(end).toStdString();
                m_buffer.remove(0, end + 1);
                co_return line;
            }
            if (m_ended)
                co_return std::nullopt;
            co_await qCoro(this, &CommandInput::arrived);
        }
    }

Q_SIGNALS:
    void arrived();

private:
    void readAvailable()
    {
        char chunk[256];
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got > 0) {
            m_buffer.append(chunk, got);
        } else {
            m_ended = true;
            m_notifier.setEnabled(false);
        }
        Q_EMIT arrived();
    }

    QSocketNotifier m_notifier{STDIN_FILENO, QSocketNotifier::Read};
    QByteArray m_buffer;
    bool m_ended = false;
};

// Answers commands until the input ends; any failure ends the process with its text.
QCoro::Task<> serve(SoakTerminal *terminal, CommandInput *input)
{
    int exitCode = 0;
    try {
        co_await terminal->prepare();
        say(QStringLiteral("ready"));
        while (const std::optional<std::string> command = co_await input->next())
            say(co_await terminal->run(*command));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "soak_terminal: %s\n", e.what());
        exitCode = 1;
    }
    QCoreApplication::exit(exitCode);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: soak_terminal STATE_DIR API_BASE_URL CA_FILE\n");
        return 2;
    }
    int exitCode = 0;
    {
        SoakTerminal terminal(QString::fromLocal8Bit(argv[1]),
            QUrl(QString::fromLocal8Bit(argv[2])), QString::fromLocal8Bit(argv[3]));
        CommandInput input;
        QTimer::singleShot(0, &app, [&] { serve(&terminal, &input); });
        exitCode = app.exec();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Replies given up on, and the connections the terminal's client leaves as it goes, are
    // deleted later, each with its TLS session: that happens before the process ends, or the leak
    // checker of a sanitizer build counts them as leaks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return exitCode;
}

#include "soak_terminal.moc"
