#pragma once

// Faults a test can inject per request path: answer 500, apply the request and then lose the
// reply, or wait before answering. Counted faults are used up one request at a time.

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <map>
#include <mutex>
#include <string>

struct FaultPlan {
    int status500 = 0; // the next N requests answer 500 without being handled
    int resetAfterApply = 0; // the next N requests are handled, then the connection drops
    int delayMs = 0; // every request waits this long before it is handled

    bool isEmpty() const { return status500 == 0 && resetAfterApply == 0 && delayMs == 0; }
};

class FaultInjector
{
public:
    // Hooks the injector in front of and behind every route of the server.
    void attach(httplib::Server &server);

    // Replaces the plan of one path (a plan of zeros removes it); the JSON form is
    // {"onPath": "/api/sync/outbox", "status500": 2, "resetAfterApply": 1, "delayMs": 6000}.
    void configure(const nlohmann::ordered_json &request);
    void clear();
    nlohmann::ordered_json describe();

private:
    httplib::Server::HandlerResponse before(
        const httplib::Request &request, httplib::Response &response);
    static void after(httplib::Response &response);

    std::mutex m_mutex;
    std::map<std::string, FaultPlan> m_plans;
};
