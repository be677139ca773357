/*
 * Answers the HTTP requests of terminals, managers and tests on behalf of the sandbox back office.
 * A handler first checks the caller's token where the route needs one, then the shape of the
 * request, and then lets SandboxStore do the work and wraps the result as JSON; a few routes
 * answer from the options or as small HTML pages. Uploaded events also pass eventProblem and a
 * check that they belong to the calling terminal before they reach the store. addRoutes connects
 * one shared Routes object to the server and gives errors a common JSON shape. It needs a seeded
 * store, since it builds the bootstrap reply at once, while the context's origin may be filled in
 * later, before requests are served.
 */
#include "routes.h"

#include "demo_data.h"
#include "event_checks.h"
#include "http_helpers.h"

#include <cctype>
#include <iostream>
#include <memory>
#include <regex>
#include <sstream>

namespace {

using httplib::Request;
using httplib::Response;

// The validation messages a real back office gives, as lists of texts.
const Json kBadCode = Json::array({"code must match /^\\d{6}$/ regular expression"});

// Builds a new string one character at a time, so the ampersand of an entity just written is not
// escaped a second time.
std::string escapeHtml(const std::string &text)
{
    std::string escaped;
    for (char c : text) {
        switch (c) {
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '&':
            escaped += "&amp;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// Escapes the title but inserts the body as it is, because the body carries tags; callers escape
// the values they put into it.
void sendPage(Response &response, const std::string &title, const std::string &body)
{
    response.set_content("<!doctype html><html><head><meta charset=\"utf-8\"><title>"
            + escapeHtml(title) + "</title></head><body><h1>" + escapeHtml(title) + "</h1>" + body
            + "</body></html>",
        "text/html; charset=utf-8");
}

// Keeps references only and no request state, as one object serves the requests of several worker
// threads. The context, with its store and options, must outlive the handling of requests.
class Routes
{
public:
    explicit Routes(SandboxContext &context)
        : m_context(context)
        , m_store(context.store)
        , m_options(context.options)
    {
    }

    // The server's handlers share ownership of `self`, so the routes live as long as it does.
    static void add(const std::shared_ptr<Routes> &self, httplib::Server &server)
    {
        // Wraps a member function as a server handler. Each wrapper holds its own copy of the
        // shared pointer.
        auto bind = [self](void (Routes::*handler)(const Request &, Response &)) {
            return [self, handler](const Request &request, Response &response) {
                (self.get()->*handler)(request, response);
            };
        };
        server.Post("/api/terminals/activate", bind(&Routes::activate));
        server.Get("/api/sync/bootstrap", bind(&Routes::bootstrap));
        server.Post("/api/sync/outbox", bind(&Routes::outbox));
        server.Get("/api/sync/fiscal-status", bind(&Routes::fiscalStatus));
        server.Post("/api/auth/login", bind(&Routes::login));
        server.Get("/api/auth/me", bind(&Routes::profile));
        server.Get("/api/inventory/products", bind(&Routes::products));
        server.Get("/api/employees", bind(&Routes::employees));
        server.Get("/downloads/versions.json", bind(&Routes::versions));
        server.Get("/downloads", bind(&Routes::downloads));
        server.Get("/fiscal/verify", bind(&Routes::fiscalVerify));
        server.Post("/__control/faults", bind(&Routes::setFaults));
        server.Get("/__control/faults", bind(&Routes::faults));
        server.Delete("/__control/faults", bind(&Routes::clearFaults));
        server.Get("/__control/applied", bind(&Routes::applied));
        server.Get("/__control/events", bind(&Routes::events));
    }

    // Written before the first terminal asks: a million products take seconds to write out.
    void prepareBootstrap() { bootstrapReply(); }

private:
    // The terminal a bearer token was issued to; answers 401 when there is none.
    std::optional<TerminalIdentity> terminal(const Request &request, Response &response)
    {
        // A missing header, another scheme and an unknown token all end in the same 401. It is
        // already written when none is returned, so the caller just returns.
        const auto token = bearerToken(request);
        auto identity = token ? m_store.terminalForToken(*token) : std::nullopt;
        if (!identity)
            sendError(response, 401, "Unauthorized");
        return identity;
    }

    // The counterpart of terminal() for manager tokens. On false the 401 is already written and
    // the caller must add nothing.
    bool manager(const Request &request, Response &response)
    {
        const auto token = bearerToken(request);
        if (token && m_store.managerForToken(*token))
            return true;
        sendError(response, 401, "Unauthorized");
        return false;
    }

    // A code of the wrong shape gets 400, a well-formed one that the store does not accept gets
    // 401, and a successful activation gets 201.
    void activate(const Request &request, Response &response)
    {
        const auto body = jsonBody(request);
        static const std::regex sixDigits("[0-9]{6}");
        // The order of these tests matters: the body must be an object holding "code" before the
        // const lookup may be made, and a string before it is read as one.
        if (!body || !body->is_object() || !body->contains("code") || !(*body)["code"].is_string()
            || !std::regex_match((*body)["code"].get<std::string>(), sixDigits)) {
            sendError(response, 400, kBadCode);
            return;
        }
        const auto reply = m_store.activate((*body)["code"].get<std::string>());
        if (!reply) {
            sendError(response, 401, "Invalid or already-used activation code");
            return;
        }
        sendJson(response, 201, *reply);
    }

    // The runtime settings come from this start's command line, the tenant from the store. A kept
    // state folder therefore still follows new --fiscalization and --vat values in what is passed
    // here.
    std::shared_ptr<const std::string> bootstrapReply()
    {
        const TenantRecord tenant = m_store.tenant();
        return m_store.bootstrapReply({{"runtimeSettings",
                                           {{"fiscalizationEnabled", m_options.fiscalization},
                                               {"defaultVatPercent", m_options.vatPercent}}},
            {"tenant",
                {{"id", tenant.id}, {"companyName", tenant.companyName},
                    {"logoDataUrl", tenant.logoDataUrl}}}});
    }

    void bootstrap(const Request &request, Response &response)
    {
        if (!terminal(request, response))
            return;
        // A body of known length is sent as it is: httplib neither copies nor compresses it
        // (gzip of a million products would take longer than the download on loopback).
        const std::shared_ptr<const std::string> reply = bootstrapReply();
        // The body is sent after this handler has returned. The lambda's copy of the shared
        // pointer keeps the text alive until then.
        response.set_content_provider(reply->size(), "application/json",
            [reply](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
                // Offers everything that is left from the offset on; a false result from the sink
                // ends the transfer.
                return sink.write(reply->data() + offset, length);
            });
    }

    // Checks the whole batch before touching any event, then acknowledges the events one by one in
    // the order sent. A rejected event does not stop those after it, and the reply is still 200.
    void outbox(const Request &request, Response &response)
    {
        const auto who = terminal(request, response);
        if (!who)
            return;
        const auto body = jsonBody(request);
        if (!body || !body->is_object() || !body->contains("events")
            || !(*body)["events"].is_array()) {
            sendError(response, 400, Json::array({"events must be an array"}));
            return;
        }
        const Json &events = (*body)["events"];
        // Kept apart from the loop that applies events, so that this 400 means nothing was
        // applied. With a good event 0 and no id in event 1, the reply names
        // events.1.clientEventId and event 0 stays unapplied.
        for (std::size_t i = 0; i < events.size(); ++i) {
            if (!events[i].is_object() || !events[i].contains("clientEventId")
                || !events[i]["clientEventId"].is_string()
                || events[i]["clientEventId"].get_ref<const std::string &>().empty()) {
                sendError(response, 400,
                    Json::array({"events." + std::to_string(i)
                        + ".clientEventId must be a non-empty string"}));
                return;
            }
        }
        // The fault injector left its mark on the response before routing. With it set, neither
        // the checks nor the store see the events.
        const bool rejectAll = FaultInjector::rejectsAll(response);
        Json acks = Json::array();
        for (const Json &envelope : events) {
            acks.push_back(rejectAll ? rejection(envelope, "Injected rejection")
                                     : acknowledge(envelope, *who));
        }
        sendJson(response, 200, {{"acks", std::move(acks)}});
    }

    // Relies on outbox having checked that clientEventId is a non-empty string.
    Json acknowledge(const Json &envelope, const TerminalIdentity &who)
    {
        const std::string &id = envelope["clientEventId"].get_ref<const std::string &>();
        ApplyResult result;
        // The shape is checked first, since the steps after it read members of the envelope. Only
        // an event that passes both checks reaches the store.
        if (auto problem = eventProblem(envelope))
            result = {"REJECTED", *problem};
        else if (envelope["terminalId"] != who.terminalId || envelope["branchId"] != who.branchId)
            result = {"REJECTED", "the event belongs to another terminal or branch"};
        else
            result = m_store.applyEvent(envelope);

        // The store may reject an event as well, so its result takes the same path as the checks
        // above. Any other status is passed on as it is, without a reason.
        if (result.status != "REJECTED")
            return {{"clientEventId", id}, {"status", result.status}};
        std::cerr << "sandbox: rejected event " << id << ": " << result.reason << std::endl;
        return rejection(envelope, result.reason);
    }

    // An injected rejection is expected, so unlike a real one it is not logged.
    static Json rejection(const Json &envelope, const std::string &reason)
    {
        return {{"clientEventId", envelope["clientEventId"]}, {"status", "REJECTED"},
            {"reason", reason}};
    }

    void fiscalStatus(const Request &request, Response &response)
    {
        if (!terminal(request, response))
            return;
        std::vector<std::string> ids;
        std::istringstream list(request.get_param_value("saleIds"));
        // Splits at commas and drops empty pieces: "a,,b," gives a and b. Without the parameter
        // the list is empty, and the store is asked about no sales.
        for (std::string id; std::getline(list, id, ',');) {
            if (!id.empty())
                ids.push_back(id);
        }
        sendJson(response, 200,
            m_store.fiscalStatus(
                ids, m_options.fiscalization, m_context.origin + "/fiscal/verify"));
    }

    void login(const Request &request, Response &response)
    {
        const auto body = jsonBody(request);
        if (!body || !body->is_object()) {
            sendError(response, 400,
                Json::array({"email must be an email", "password should not be empty"}));
            return;
        }
        // A missing member becomes null, so the string tests below treat it like one of the wrong
        // type. value() needs an object, which the check above ensures.
        const Json email = body->value("email", Json());
        const Json password = body->value("password", Json());
        static const std::regex emailShape("[^@\\s]+@[^@\\s]+\\.[^@\\s]+");
        // Collects the problems instead of stopping at the first, so one reply can name both
        // fields.
        Json problems = Json::array();
        if (!email.is_string() || !std::regex_match(email.get<std::string>(), emailShape))
            problems.push_back("email must be an email");
        if (!password.is_string() || password.get<std::string>().empty())
            problems.push_back("password should not be empty");
        if (!problems.empty()) {
            sendError(response, 400, problems);
            return;
        }
        // The e-mail matches in any letter case, the password only exactly. Either mismatch gets
        // the same answer, which does not tell which one was wrong.
        if (!sameEmail(email.get<std::string>(), m_options.managerEmail)
            || password.get<std::string>() != m_options.managerPassword) {
            sendError(response, 401, "Invalid credentials");
            return;
        }
        // Issued under the configured spelling of the e-mail, not the one typed at sign-in.
        const std::string token = m_store.issueManagerToken(m_options.managerEmail);
        sendJson(response, 201,
            {{"accessToken", token}, {"role", m_options.managerRole}, {"user", user()}});
    }

    // std::equal with both ends given also compares the lengths, so a mere prefix does not match.
    // The characters are taken as unsigned because std::tolower is undefined for negative values
    // other than EOF.
    static bool sameEmail(const std::string &a, const std::string &b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
            [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
    }

    // Shared by login and profile, so both describe the manager alike. The tenant and branch ids
    // are read from the store on each call.
    Json user()
    {
        const BranchRecord branch = m_store.homeBranch();
        return {{"fullName", kManagerFullName}, {"email", m_options.managerEmail},
            {"role", m_options.managerRole}, {"tenantId", m_store.tenant().id},
            {"branchId", branch.id}};
    }

    void profile(const Request &request, Response &response)
    {
        if (manager(request, response))
            sendJson(response, 200, user());
    }

    // Lists the home branch only, the same branch that user() reports.
    void products(const Request &request, Response &response)
    {
        if (manager(request, response))
            sendJson(response, 200, m_store.branchProducts(m_store.homeBranch().id));
    }

    void employees(const Request &request, Response &response)
    {
        if (manager(request, response))
            sendJson(response, 200, m_store.staff());
    }

    void versions(const Request &, Response &response)
    {
        // The address is put together per request, because the origin is known only once the port
        // is bound, after the routes were added.
        sendJson(response, 200,
            {{"pos",
                {{"version", m_options.posVersion}, {"notes", m_options.posNotes},
                    {"url", m_context.origin + "/downloads"}}}});
    }

    void downloads(const Request &, Response &response)
    {
        sendPage(response, "Orvane POS downloads",
            "<p>Latest terminal version: <strong>" + escapeHtml(m_options.posVersion)
                + "</strong></p><p>" + escapeHtml(m_options.posNotes)
                + "</p><p>This is the development sandbox; it publishes no installers.</p>");
    }

    void fiscalVerify(const Request &request, Response &response)
    {
        // Looks nothing up: whatever number the query carries is shown as registered. fiscalStatus
        // hands the address of this page to the store.
        sendPage(response, "Fiscal receipt verification",
            "<p>Fiscal number <strong>" + escapeHtml(request.get_param_value("fiscalNumber"))
                + "</strong> is registered (sandbox).</p>");
    }

    // Text that is not JSON and a plan that configure refuses leave by the same exception and get
    // a 400 with its sentence. configure reads the whole plan before storing it, so a refused one
    // leaves the earlier plans in force.
    void setFaults(const Request &request, Response &response)
    {
        const auto body = jsonBody(request);
        try {
            if (!body)
                throw std::invalid_argument("the fault plan must be JSON");
            m_context.faults.configure(*body);
        } catch (const std::invalid_argument &e) {
            sendError(response, 400, e.what());
            return;
        }
        // Answers with the plans of all paths, not just the one set here.
        sendJson(response, 200, m_context.faults.describe());
    }

    void faults(const Request &, Response &response)
    {
        sendJson(response, 200, m_context.faults.describe());
    }

    void clearFaults(const Request &, Response &response)
    {
        m_context.faults.clear();
        // Read back after clearing, so it is an empty object unless another request has set a plan
        // in between.
        sendJson(response, 200, m_context.faults.describe());
    }

    void applied(const Request &, Response &response)
    {
        sendJson(response, 200, m_store.appliedCounts());
    }

    void events(const Request &, Response &response)
    {
        sendJson(response, 200, m_store.appliedEvents());
    }

    // Must stay a reference: main fills in the origin after the routes are added, and a copy made
    // in the constructor would keep it empty.
    SandboxContext &m_context;
    SandboxStore &m_store;
    const SandboxOptions &m_options;
};

} // namespace

// Call it before the server starts listening: the bootstrap reply is then built before a terminal
// can connect, however long that takes.
void addRoutes(httplib::Server &server, SandboxContext &context)
{
    auto routes = std::make_shared<Routes>(context);
    Routes::add(routes, server);
    routes->prepareBootstrap();

    // Unknown paths and other bare errors answer in the same JSON shape as the API.
    server.set_error_handler(
        httplib::Server::HandlerWithResponse([](const Request &, Response &response) {
            // The server also calls this for error replies that a handler wrote itself. Those have
            // a body and pass unchanged, so the message of a 401 from terminal() survives.
            if (!response.body.empty())
                return httplib::Server::HandlerResponse::Unhandled;
            // For an unknown path this gives statusCode 404 with "Not Found" as both message and
            // error.
            sendError(response, response.status, statusWord(response.status));
            return httplib::Server::HandlerResponse::Handled;
        }));
    server.set_exception_handler(
        [](const Request &request, Response &response, std::exception_ptr error) {
            std::string what = "unknown failure";
            try {
                // Rethrowing is the way to get at the text behind an exception_ptr. Something
                // thrown that is not a std::exception keeps the default text.
                std::rethrow_exception(error);
            } catch (const std::exception &e) {
                what = e.what();
            } catch (...) {
            }
            std::cerr << "sandbox: " << request.method << ' ' << request.path << " failed: " << what
                      << std::endl;
            // The client gets a fixed sentence, while the cause goes to stderr only. As this fills
            // the body, the error handler above leaves the reply alone.
            sendError(response, 500, "Internal server error");
        });
}
