// The network soak: a terminal syncs its sales to the sandbox back office over HTTPS while the
// sandbox injects one fault after another, and now and then the terminal is killed mid-drain and
// started again on the same files. Once the faults stop, every recorded event must be applied
// by the back office exactly once, and no drain may have outlived the reply deadline.
//
//     network_soak [--faults N] [--seed S]
//
// Prints one line, "faults=N lost=L applied_twice=T stalls=S", and exits non-zero when any of
// the last three is not 0.

#include "sandbox_process.h"
#include "soak_limits.h"
#include "utils/json.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>

#ifndef ORVANE_SOAK_TERMINAL
#error "define ORVANE_SOAK_TERMINAL as the path of soak_terminal"
#endif

namespace {

// A drain is one upload plus reading and marking the outbox, so one that takes twice the
// reply deadline has stalled; the slack keeps a busy CI machine from passing for a stall.
constexpr qint64 kStallMs = 2 * kSoakDeadline.count();
// A terminal that has not answered a command by then is stuck for good.
constexpr int kAnswerLimitMs = 30'000;

// Every kind the sandbox injects; a delay is drawn on each use, below or past the deadline.
const std::array<const char *, 11> kFaultPlans{{
    R"({"status500": 1})",
    R"({"status400": 1})",
    R"({"emptyAcks": 1})",
    R"({"rejectAll": 1})",
    R"({"malformed": 1})",
    R"({"deepNesting": 1})",
    R"({"silentSocket": 1})",
    R"({"endlessBody": 1})",
    R"({"trickle": 1, "trickleMs": 25})",
    R"({"resetAfterApply": 1})",
    "delay",
}};

// One life of the terminal process, on the soak's state folder.
class Terminal
{
public:
    Terminal(const QString &stateDir, const SandboxProcess &sandbox)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(ORVANE_SOAK_TERMINAL),
            {stateDir, sandbox.baseUrl(), sandbox.certificatePath()});
        if (readLine(60'000) != QStringLiteral("ready"))
            throw std::runtime_error("the terminal did not start");
    }

    ~Terminal()
    {
        if (m_process.state() != QProcess::NotRunning)
            kill();
    }

    // The command's one-line answer, or none when it did not come in time.
    std::optional<QString> ask(const QString &command, int limitMs = kAnswerLimitMs)
    {
        send(command);
        return readLine(limitMs);
    }

    void send(const QString &command) { m_process.write((command + u'\n').toUtf8()); }

    void kill()
    {
        m_process.kill();
        m_process.waitForFinished(10'000);
    }

    // Ends the input and waits for the terminal to leave by itself.
    bool finish()
    {
        m_process.closeWriteChannel();
        return m_process.waitForFinished(10'000) && m_process.exitStatus() == QProcess::NormalExit
            && m_process.exitCode() == 0;
    }

private:
    std::optional<QString> readLine(int limitMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (!m_process.canReadLine()) {
            const qint64 left = limitMs - clock.elapsed();
            if (left <= 0 || m_process.state() == QProcess::NotRunning
                || !m_process.waitForReadyRead(int(left)))
                return std::nullopt;
        }
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }

    QProcess m_process;
};

struct Tally {
    int faults = 0;
    qint64 sold = 0;
    int stalls = 0;
    int kills = 0;
};

struct Outcome {
    int faults = 0;
    qint64 lost = 0;
    int appliedTwice = 0;
    int stalls = 0;

    bool clean() const { return lost == 0 && appliedTwice == 0 && stalls == 0; }
    std::string line() const
    {
        return "faults=" + std::to_string(faults) + " lost=" + std::to_string(lost)
            + " applied_twice=" + std::to_string(appliedTwice)
            + " stalls=" + std::to_string(stalls);
    }
};

class Soak
{
public:
    Soak(int faults, quint32 seed)
        : m_faults(faults)
        , m_random(seed)
    {
    }

    // Throws when the soak itself could not run.
    Outcome run()
    {
        auto terminal = std::make_unique<Terminal>(m_state.path(), m_sandbox);
        for (int next = 0; m_tally.faults < m_faults; ++next) {
            const QByteArray plan = injectFault(next);
            sell(*terminal);
            bool answered = false;
            if (m_random.bounded(8) == 0)
                killMidDrain(*terminal);
            else
                answered = drain(*terminal);
            if (faultWasMet(plan, answered))
                ++m_tally.faults;
            if (!answered)
                terminal = std::make_unique<Terminal>(m_state.path(), m_sandbox);
            m_sandbox.clearFaults();
            // Now and then the line is good between faults, as it mostly is in a shop.
            if (m_random.bounded(3) == 0) {
                sell(*terminal);
                if (!drain(*terminal))
                    terminal = std::make_unique<Terminal>(m_state.path(), m_sandbox);
            }
        }
        settle(*terminal);
        if (!terminal->finish())
            throw std::runtime_error("the terminal did not end cleanly");
        terminal.reset();
        return outcome();
    }

private:
    // Sets the next kind of fault in turn and returns its plan.
    QByteArray injectFault(int index)
    {
        QByteArray plan = kFaultPlans[index % kFaultPlans.size()];
        if (plan == "delay")
            plan = R"({"delayMs": )" + QByteArray::number(m_random.bounded(200, 4500)) + "}";
        m_sandbox.setFaults(plan);
        return plan;
    }

    // Whether a request of the terminal met the fault: a counted fault is used up once it has,
    // and a delay holds every request, so it is met by a drain that ran to its end.
    bool faultWasMet(const QByteArray &plan, bool drainAnswered)
    {
        if (plan.contains("delayMs"))
            return drainAnswered;
        return m_sandbox.get(QStringLiteral("/__control/faults")) == "{}";
    }

    void sell(Terminal &terminal)
    {
        const int count = m_random.bounded(1, 4);
        const QString expected = QStringLiteral("sold %1").arg(count);
        if (terminal.ask(QStringLiteral("sell %1").arg(count)) != expected)
            throw std::runtime_error("the terminal could not record a sale");
        m_tally.sold += count;
    }

    // A drain cut short by SIGKILL at a random moment, as a power cut would.
    void killMidDrain(Terminal &terminal)
    {
        terminal.send(QStringLiteral("drain"));
        QThread::msleep(m_random.bounded(0, 2000));
        terminal.kill();
        ++m_tally.kills;
    }

    // One drain, and a retry of what the back office rejected. False when the terminal got
    // stuck and was killed.
    bool drain(Terminal &terminal)
    {
        const std::optional<QString> answer = terminal.ask(QStringLiteral("drain"));
        if (!answer) {
            ++m_tally.stalls;
            terminal.kill();
            return false;
        }
        const QStringList words = answer->split(u' ');
        if (words.size() != 5 || words[0] != u"drained")
            throw std::runtime_error("unexpected answer to drain: " + answer->toStdString());
        if (words[1].toLongLong() > kStallMs)
            ++m_tally.stalls;
        if (words[4].toLongLong() > 0 && !terminal.ask(QStringLiteral("retry")))
            throw std::runtime_error("the terminal did not retry its failed events");
        return true;
    }

    // Without faults, the outbox must drain to empty within a few passes.
    void settle(Terminal &terminal)
    {
        for (int pass = 0; pass < 10; ++pass) {
            terminal.ask(QStringLiteral("retry"));
            const std::optional<QString> answer = terminal.ask(QStringLiteral("drain"));
            // "drained MS SYNCED PENDING FAILED"
            const QStringList words = answer.value_or(QString()).split(u' ');
            if (words.value(3) == u"0" && words.value(4) == u"0")
                return;
        }
    }

    // Compares the terminal's outbox with what the back office applied.
    Outcome outcome()
    {
        SQLite::Database db(
            QDir(m_state.path()).filePath(QStringLiteral("orvane_pos.sqlite")).toStdString(),
            SQLite::OPEN_READONLY);
        std::map<std::string, std::string> recorded; // id, status
        SQLite::Statement rows(db, "SELECT client_event_id, status FROM outbox_events");
        while (rows.executeStep())
            recorded[rows.getColumn(0).getString()] = rows.getColumn(1).getString();
        const qint64 sales = db.execAndGet("SELECT COUNT(*) FROM sales").getInt64();

        const Json applied = Json::parse(m_sandbox.get(QStringLiteral("/__control/applied")));
        std::set<std::string> lost;
        int appliedTwice = 0;
        for (const auto &[id, status] : recorded) {
            const std::int64_t times = applied.value(id, std::int64_t(0));
            if (times == 0 || status != "SYNCED")
                lost.insert(id);
            if (times > 1)
                ++appliedTwice;
        }
        // Applied there but gone here: a committed sale the terminal lost.
        for (const auto &[id, times] : applied.items()) {
            if (!recorded.count(id))
                lost.insert(id);
        }
        // A recorded sale whose row and event are both gone.
        const qint64 missingSales = std::max<qint64>(0, m_tally.sold - sales);
        std::fprintf(stderr, "network_soak: %lld sales, %d kills mid-drain\n",
            static_cast<long long>(m_tally.sold), m_tally.kills);
        return {m_tally.faults, qint64(lost.size()) + missingSales, appliedTwice, m_tally.stalls};
    }

    int m_faults;
    QRandomGenerator m_random;
    SandboxProcess m_sandbox{{.tls = true}};
    QTemporaryDir m_state;
    Tally m_tally;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Syncs a terminal to the sandbox back office through injected faults and kills."));
    parser.addHelpOption();
    const QCommandLineOption faultsOption(QStringLiteral("faults"),
        QStringLiteral("How many faults to inject."), QStringLiteral("N"), QStringLiteral("100"));
    const QCommandLineOption seedOption(QStringLiteral("seed"),
        QStringLiteral("Seed of the random choices, to replay a run."), QStringLiteral("S"));
    parser.addOptions({faultsOption, seedOption});
    parser.process(app);
    bool valid = false;
    const int faults = parser.value(faultsOption).toInt(&valid);
    if (!valid || faults <= 0) {
        std::fprintf(stderr, "network_soak: --faults must be a positive whole number\n");
        return 2;
    }
    const quint32 seed = parser.isSet(seedOption) ? parser.value(seedOption).toUInt(&valid)
                                                  : QRandomGenerator::system()->generate();
    if (!valid) {
        std::fprintf(stderr, "network_soak: --seed must be a whole number\n");
        return 2;
    }

    try {
        Soak soak(faults, seed);
        const Outcome outcome = soak.run();
        std::printf("%s\n", outcome.line().c_str());
        if (outcome.clean())
            return 0;
        std::fprintf(stderr, "network_soak: replay with --seed %u\n", seed);
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "network_soak: %s (seed %u)\n", e.what(), seed);
        return 1;
    }
}
