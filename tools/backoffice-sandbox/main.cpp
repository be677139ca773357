// The back-office sandbox: seeds a demo tenant, listens on loopback and prints where, so that a
// developer or a test can point a terminal at it.

#include "demo_data.h"
#include "faults.h"
#include "options.h"
#include "routes.h"
#include "sandbox_store.h"
#include "tls_certificate.h"

#include <httplib.h>

#include <pthread.h>
#include <signal.h>
#include <stdlib.h> // mkdtemp
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <thread>

namespace fs = std::filesystem;

namespace {

// The state folder; a temporary one made here is removed again when the sandbox stops.
class StateFolder
{
public:
    explicit StateFolder(const std::string &given)
    {
        if (!given.empty()) {
            m_path = given;
            fs::create_directories(m_path);
            return;
        }
        std::string pattern = (fs::temp_directory_path() / "orvane-sandbox-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a temporary state folder");
        m_path = pattern;
        m_temporary = true;
    }

    const fs::path &path() const { return m_path; }

    void removeIfTemporary() const
    {
        std::error_code ignored;
        if (m_temporary)
            fs::remove_all(m_path, ignored);
    }

private:
    fs::path m_path;
    bool m_temporary = false;
};

void printCredentials(const SandboxOptions &o, bool reusedState, const fs::path &state)
{
    std::cerr << "sandbox demo tenant: Mukuvisi General Dealers, branch Mukuvisi Harare CBD\n"
              << "  activation codes (single use):";
    for (const std::string &code : o.activationCodes)
        std::cerr << ' ' << code;
    std::cerr << "\n  PINs: cashier Tendai Moyo " << o.cashierPin << ", cashier Rudo Chikore "
              << o.secondCashierPin << ", supervisor Farai Ncube " << o.supervisorPin
              << ", manager Nyasha Dube " << o.managerPin
              << (reusedState ? " (as seeded at the first start of this state)" : "")
              << "\n  manager sign-in: " << o.managerEmail << " / " << o.managerPassword
              << " (role " << o.managerRole << ")\n"
              << "  fiscalization " << (o.fiscalization ? "on" : "off") << ", VAT " << o.vatPercent
              << "%, published POS version " << o.posVersion << "\n"
              << "  state: " << state.string() << std::endl;
}

std::string urlHost(const std::string &host)
{
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

// Serves until a signal ends the process; throws when it cannot serve.
[[noreturn]] void run(const SandboxOptions &options, const StateFolder &state)
{
    SandboxStore store((state.path() / "sandbox.sqlite").string());
    const bool reusedState = store.isSeeded();
    if (!reusedState)
        store.seed(demoTenant(options));
    store.addActivationCodes(options.activationCodes);

    std::unique_ptr<httplib::Server> server;
    std::optional<TlsFiles> tls;
    if (options.tls) {
        tls = ensureCertificate(state.path());
        server = std::make_unique<httplib::SSLServer>(
            tls->certificate.c_str(), tls->privateKey.c_str());
    } else {
        server = std::make_unique<httplib::Server>();
    }
    if (!server->is_valid())
        throw std::runtime_error("the HTTPS server could not load its certificate");

    // An injected silent socket holds its worker thread for minutes; enough threads stay free
    // for the requests that come meanwhile.
    server->new_task_queue = [] { return new httplib::ThreadPool(64); };
    FaultInjector faults;
    faults.attach(*server);
    SandboxContext context{store, faults, options, {}};
    addRoutes(*server, context);

    int port = options.port;
    if (port == 0)
        port = server->bind_to_any_port(options.host);
    else if (!server->bind_to_port(options.host, port))
        port = -1;
    if (port < 0)
        throw std::runtime_error(
            "cannot listen on " + options.host + ":" + std::to_string(options.port));
    context.origin = std::string(tls ? "https" : "http") + "://" + urlHost(options.host) + ":"
        + std::to_string(port);

    // Tests read these lines to find the sandbox; they must be the first ones on stdout.
    std::cout << "sandbox listening on " << context.origin << std::endl;
    if (tls)
        std::cout << "sandbox certificate " << tls->certificate.string() << std::endl;
    if (!options.quiet)
        printCredentials(options, reusedState, state.path());

    server->listen_after_bind();
    throw std::runtime_error("the server stopped accepting connections");
}

} // namespace

int main(int argc, char **argv)
{
    std::optional<SandboxOptions> options;
    try {
        options = parseOptions(argc, argv);
    } catch (const std::invalid_argument &e) {
        std::cerr << "backoffice-sandbox: " << e.what() << "\n\n" << usageText();
        return 2;
    }
    if (!options)
        return 0;

#ifdef __linux__
    // A test process that dies takes its sandbox along instead of leaving it listening.
    if (options->exitWithParent)
        prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
    // Termination signals go to one waiting thread. It leaves at once, without winding the
    // server down, which could wait for idle keep-alive connections or an injected delay; the
    // WAL journal keeps a kept state file consistent. A reply whose client has gone must not
    // kill the process either.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    try {
        // Shared with the signal thread, which may outlive main()'s locals.
        const auto state = std::make_shared<const StateFolder>(options->stateDir);
        std::thread([state, stopSignals] {
            int signal = 0;
            sigwait(&stopSignals, &signal);
            state->removeIfTemporary();
            std::_Exit(0);
        }).detach();
        try {
            run(*options, *state);
        } catch (...) {
            state->removeIfTemporary();
            throw;
        }
    } catch (const std::exception &e) {
        std::cerr << "backoffice-sandbox: " << e.what() << std::endl;
    }
    return 1;
}
