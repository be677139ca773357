#include "faults.h"

#include "http_helpers.h"

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

namespace {

// Marks on a response that tell the route and the hook behind it what to do; never sent.
const char *const kDropMarker = "X-Sandbox-Drop-Connection";
const char *const kRejectMarker = "X-Sandbox-Reject-All";
const char *const kTrickleMarker = "X-Sandbox-Trickle-Ms";

// Deeper than any parser should follow, yet quick to send.
constexpr int kNestingDepth = 20'000;
// Longer than the terminal waits for any reply, so its own limits always end the wait first.
constexpr auto kSilentHold = std::chrono::minutes(3);

int count(const Json &request, const char *key, int fallback = 0)
{
    const Json value = request.value(key, Json(fallback));
    if (!value.is_number_integer() || value.get<int>() < 0)
        throw std::invalid_argument(std::string(key) + " must be a non-negative integer");
    return value.get<int>();
}

std::optional<FaultKind> takeNext(FaultPlan &plan)
{
    if (plan.passFirst > 0) {
        --plan.passFirst;
        return std::nullopt;
    }
    for (std::size_t i = 0; i < kFaultKinds.size(); ++i) {
        if (plan.remaining[i] > 0) {
            --plan.remaining[i];
            return kFaultKinds[i].kind;
        }
    }
    return std::nullopt;
}

// The status line and headers still go out, then a body provider that gives up closes the
// connection: the client gets no body (Qt finishes the reply with an empty body, curl reports
// the transfer cut short). Closing before the first byte would hide the fault, as Qt then sends
// the request again by itself.
void dropBody(httplib::Response &response)
{
    const std::string type = response.get_header_value("Content-Type");
    const std::size_t length = std::max<std::size_t>(response.body.size(), 1);
    response.headers.erase("Content-Type");
    response.body.clear();
    response.set_content_provider(
        length, type, [](std::size_t, std::size_t, httplib::DataSink &) { return false; });
}

// The reply as the route made it, one byte at a time; a client that hangs up ends it.
void trickleBody(httplib::Response &response, int paceMs)
{
    const std::string type = response.get_header_value("Content-Type");
    response.headers.erase("Content-Type");
    auto body = std::make_shared<std::string>(std::move(response.body));
    response.body.clear();
    response.set_content_provider(body->size(), type,
        [body, paceMs](std::size_t offset, std::size_t, httplib::DataSink &sink) {
            std::this_thread::sleep_for(std::chrono::milliseconds(paceMs));
            return sink.write(body->data() + offset, 1);
        });
}

// JSON that opens like an upload's reply and never closes; a client that hangs up ends it.
void sendEndlessBody(httplib::Response &response)
{
    response.set_chunked_content_provider(
        "application/json", [](std::size_t offset, httplib::DataSink &sink) {
            if (offset == 0)
                return sink.write("{\"acks\":[", 9);
            static const std::string spaces(64 * 1024, ' ');
            return sink.write(spaces.data(), spaces.size());
        });
}

// Starts one fault on a request: either answers it here, unhandled, or marks the response for
// the route and the hook behind it and lets the request be handled.
httplib::Server::HandlerResponse startFault(
    FaultKind kind, int trickleMs, httplib::Response &response)
{
    using Outcome = httplib::Server::HandlerResponse;
    switch (kind) {
    case FaultKind::RejectAll:
        response.set_header(kRejectMarker, "1");
        return Outcome::Unhandled;
    case FaultKind::Trickle:
        response.set_header(kTrickleMarker, std::to_string(trickleMs));
        return Outcome::Unhandled;
    case FaultKind::ResetAfterApply:
        response.set_header(kDropMarker, "1");
        return Outcome::Unhandled;
    default:
        break;
    }
    // The body of the request is left unread, so the connection cannot carry another one.
    response.set_header("Connection", "close");
    switch (kind) {
    case FaultKind::Status500:
        sendJson(response, 500,
            {{"statusCode", 500}, {"message", "Injected failure"},
                {"error", "Internal Server Error"}});
        break;
    case FaultKind::Status400:
        sendError(response, 400, Json::array({"Injected validation failure"}));
        break;
    case FaultKind::EmptyAcks:
        sendJson(response, 200, {{"acks", Json::array()}});
        break;
    case FaultKind::Malformed:
        response.set_content("{\"acks\": [{\"clientEventId\"", "application/json");
        break;
    case FaultKind::DeepNesting:
        response.set_content(
            "{\"acks\":" + std::string(kNestingDepth, '[') + std::string(kNestingDepth, ']') + "}",
            "application/json");
        break;
    case FaultKind::SilentSocket:
        std::this_thread::sleep_for(kSilentHold);
        response.set_header(kDropMarker, "1");
        break;
    case FaultKind::EndlessBody:
        sendEndlessBody(response);
        break;
    default: // the handled kinds, started above
        break;
    }
    return Outcome::Handled;
}

} // namespace

bool FaultPlan::isEmpty() const
{
    for (int left : remaining) {
        if (left > 0)
            return false;
    }
    return delayMs == 0;
}

void FaultInjector::attach(httplib::Server &server)
{
    server.set_pre_routing_handler(
        [this](const httplib::Request &request, httplib::Response &response) {
            return before(request, response);
        });
    server.set_post_routing_handler(
        [](const httplib::Request &, httplib::Response &response) { after(response); });
}

void FaultInjector::configure(const Json &request)
{
    if (!request.is_object())
        throw std::invalid_argument("the fault plan must be a JSON object");
    const Json path = request.value("onPath", Json("/api/sync/outbox"));
    if (!path.is_string())
        throw std::invalid_argument("onPath must be a string");
    FaultPlan plan;
    for (std::size_t i = 0; i < kFaultKinds.size(); ++i)
        plan.remaining[i] = count(request, kFaultKinds[i].key);
    plan.passFirst = count(request, "passFirst");
    plan.delayMs = count(request, "delayMs");
    plan.trickleMs = count(request, "trickleMs", plan.trickleMs);
    std::lock_guard lock(m_mutex);
    if (plan.isEmpty())
        m_plans.erase(path.get<std::string>());
    else
        m_plans[path.get<std::string>()] = plan;
}

void FaultInjector::clear()
{
    std::lock_guard lock(m_mutex);
    m_plans.clear();
}

Json FaultInjector::describe()
{
    std::lock_guard lock(m_mutex);
    Json plans = Json::object();
    for (const auto &[path, plan] : m_plans) {
        Json described = Json::object();
        for (std::size_t i = 0; i < kFaultKinds.size(); ++i) {
            if (plan.remaining[i] > 0)
                described[kFaultKinds[i].key] = plan.remaining[i];
        }
        if (plan.passFirst > 0)
            described["passFirst"] = plan.passFirst;
        described["delayMs"] = plan.delayMs;
        described["trickleMs"] = plan.trickleMs;
        plans[path] = described;
    }
    return plans;
}

bool FaultInjector::rejectsAll(const httplib::Response &response)
{
    return response.has_header(kRejectMarker);
}

httplib::Server::HandlerResponse FaultInjector::before(
    const httplib::Request &request, httplib::Response &response)
{
    int delayMs = 0;
    int trickleMs = 0;
    std::optional<FaultKind> fault;
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_plans.find(request.path);
        if (found == m_plans.end())
            return httplib::Server::HandlerResponse::Unhandled;
        FaultPlan &plan = found->second;
        delayMs = plan.delayMs;
        trickleMs = plan.trickleMs;
        fault = takeNext(plan);
        if (plan.isEmpty())
            m_plans.erase(found);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    if (!fault)
        return httplib::Server::HandlerResponse::Unhandled;
    return startFault(*fault, trickleMs, response);
}

void FaultInjector::after(httplib::Response &response)
{
    response.headers.erase(kRejectMarker);
    if (response.has_header(kDropMarker)) {
        response.headers.erase(kDropMarker);
        dropBody(response);
    } else if (response.has_header(kTrickleMarker)) {
        const int paceMs = std::stoi(response.get_header_value(kTrickleMarker));
        response.headers.erase(kTrickleMarker);
        trickleBody(response, paceMs);
    }
}
