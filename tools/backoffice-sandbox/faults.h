#pragma once

// Faults a test can inject per request path: wrong answers, lost or endless replies, and delays.
// Counted faults are used up one request at a time.

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <array>
#include <map>
#include <mutex>
#include <string>

// The counted kinds, in the order a request uses them up: the next request on a path meets the
// first kind in this list that has requests left. The README describes each.
enum class FaultKind {
    Status500, // answered 500, not handled
    Status400, // answered 400 with a validation message, not handled
    EmptyAcks, // answered 200 {"acks": []}, not handled
    RejectAll, // handled with every outbox event rejected and none applied
    Malformed, // answered 200 with a body that is not JSON, not handled
    DeepNesting, // answered 200 with JSON nested 20,000 deep, not handled
    SilentSocket, // read and never answered, not handled
    EndlessBody, // answered 200 with a body that never ends, not handled
    Trickle, // handled, then the reply goes out one byte every trickleMs
    ResetAfterApply, // handled, then the connection drops before the body
};

struct FaultKindName {
    FaultKind kind;
    const char *key; // the kind's count in the JSON plan
};

inline constexpr std::array<FaultKindName, 10> kFaultKinds{{
    {FaultKind::Status500, "status500"},
    {FaultKind::Status400, "status400"},
    {FaultKind::EmptyAcks, "emptyAcks"},
    {FaultKind::RejectAll, "rejectAll"},
    {FaultKind::Malformed, "malformed"},
    {FaultKind::DeepNesting, "deepNesting"},
    {FaultKind::SilentSocket, "silentSocket"},
    {FaultKind::EndlessBody, "endlessBody"},
    {FaultKind::Trickle, "trickle"},
    {FaultKind::ResetAfterApply, "resetAfterApply"},
}};

struct FaultPlan {
    std::array<int, kFaultKinds.size()> remaining{}; // by kind, in kFaultKinds order
    int passFirst = 0; // requests handled as usual before the counted faults start
    int delayMs = 0; // every request waits this long before anything else happens
    int trickleMs = 200; // the pace of a trickling reply

    bool isEmpty() const;
};

class FaultInjector
{
public:
    // Hooks the injector in front of and behind every route of the server.
    void attach(httplib::Server &server);

    // Replaces the plan of one path (a plan of zeros removes it); the JSON form is
    // {"onPath": "/api/sync/outbox", "passFirst": 1, "status500": 2, "trickle": 1, ...}.
    void configure(const nlohmann::ordered_json &request);
    void clear();
    nlohmann::ordered_json describe();

    // Whether the route that handles this request must reject every event it carries.
    static bool rejectsAll(const httplib::Response &response);

private:
    httplib::Server::HandlerResponse before(
        const httplib::Request &request, httplib::Response &response);
    static void after(httplib::Response &response);

    std::mutex m_mutex;
    std::map<std::string, FaultPlan> m_plans;
};
