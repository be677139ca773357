#include "faults.h"

#include "http_helpers.h"

#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

// Marks a response whose connection must drop once the handler has run; never sent.
const char *const kDropMarker = "X-Sandbox-Drop-Connection";

int count(const Json &request, const char *key)
{
    const Json value = request.value(key, Json(0));
    if (!value.is_number_integer() || value.get<int>() < 0)
        throw std::invalid_argument(std::string(key) + " must be a non-negative integer");
    return value.get<int>();
}

} // namespace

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
    const FaultPlan plan{
        count(request, "status500"), count(request, "resetAfterApply"), count(request, "delayMs")};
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
    for (const auto &[path, plan] : m_plans)
        plans[path] = {{"status500", plan.status500}, {"resetAfterApply", plan.resetAfterApply},
            {"delayMs", plan.delayMs}};
    return plans;
}

httplib::Server::HandlerResponse FaultInjector::before(
    const httplib::Request &request, httplib::Response &response)
{
    int delayMs = 0;
    bool fail = false;
    bool drop = false;
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_plans.find(request.path);
        if (found == m_plans.end())
            return httplib::Server::HandlerResponse::Unhandled;
        FaultPlan &plan = found->second;
        delayMs = plan.delayMs;
        if (plan.status500 > 0) {
            --plan.status500;
            fail = true;
        } else if (plan.resetAfterApply > 0) {
            --plan.resetAfterApply;
            drop = true;
        }
        if (plan.isEmpty())
            m_plans.erase(found);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    if (fail) {
        // The body of the request is left unread, so the connection cannot carry another one.
        response.set_header("Connection", "close");
        sendJson(response, 500,
            {{"statusCode", 500}, {"message", "Injected failure"},
                {"error", "Internal Server Error"}});
        return httplib::Server::HandlerResponse::Handled;
    }
    if (drop)
        response.set_header(kDropMarker, "1");
    return httplib::Server::HandlerResponse::Unhandled;
}

void FaultInjector::after(httplib::Response &response)
{
    if (!response.has_header(kDropMarker))
        return;
    response.headers.erase(kDropMarker);
    // The status line and headers still go out, then a body provider that gives up closes the
    // connection: the client gets no body (Qt finishes the reply with an empty body, curl
    // reports the transfer cut short). Closing before the first byte would hide the fault, as
    // Qt then sends the request again by itself.
    const std::string type = response.get_header_value("Content-Type");
    const std::size_t length = std::max<std::size_t>(response.body.size(), 1);
    response.headers.erase("Content-Type");
    response.body.clear();
    response.set_content_provider(
        length, type, [](std::size_t, std::size_t, httplib::DataSink &) { return false; });
}
