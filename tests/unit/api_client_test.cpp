// The terminal's and the manager's clients against the sandbox back office, over HTTP and HTTPS.

#include "canned_http_server.h"
#include "data/api_client.h"
#include "data/api_exception.h"
#include "data/manager_api_client.h"
#include "data/secure_store.h"
#include "data/session.h"
#include "endless_http_server.h"
#include "sandbox_process.h"
#include "settle.h"
#include "threaded_flood_server.h"
#include "utils/api_errors.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

class ApiClientTest : public testing::TestWithParam<bool>
{
protected:
    bool tls() const { return GetParam(); }

    SandboxProcess sandbox{{.tls = GetParam()}};
    TerminalSession session{std::make_unique<MemorySecureStore>()};
    ApiClient api{session, QUrl(sandbox.baseUrl()), sandbox.certificatePath()};
    ManagerApiClient manager{session, QUrl(sandbox.baseUrl()), sandbox.certificatePath()};
};

TEST_P(ApiClientTest, EnrolsDownloadsSyncsAndAsksForFiscalStatus)
{
    const Json enrolment = await(api.activate(s("123456")));
    ASSERT_TRUE(enrolment["terminalToken"].is_string());
    await(session.save({.branchId = QString::fromStdString(enrolment["branchId"]),
        .tenantId = QString::fromStdString(enrolment["tenantId"]),
        .terminalId = QString::fromStdString(enrolment["terminalId"]),
        .terminalToken = QString::fromStdString(enrolment["terminalToken"])}));

    const Json catalog = parseJson(std::string(await(api.bootstrap()).view()));
    EXPECT_FALSE(catalog["products"].empty());
    EXPECT_TRUE(catalog["products"][0]["priceMinor"].is_string());

    const Json event = {{"clientEventId", "3f1c5b7e-0000-4000-8000-000000000001"},
        {"type", "CASH_DRAWER_OPENED"}, {"occurredAt", "2026-12-15T08:00:00.000Z"},
        {"terminalId", enrolment["terminalId"]}, {"branchId", enrolment["branchId"]},
        {"payload",
            {{"sessionId", "d1"}, {"cashierId", "e1"}, {"openingMinor", "5000"},
                {"branchId", enrolment["branchId"]}, {"terminalId", enrolment["terminalId"]}}}};
    const Json first = await(api.syncOutbox(Json::array({event})));
    EXPECT_EQ(first["acks"][0]["status"], "APPLIED");
    const Json again = await(api.syncOutbox(Json::array({event})));
    EXPECT_EQ(again["acks"][0]["status"], "DUPLICATE");

    const QList<Json> fiscal = await(api.fiscalStatus({s("a-1"), s("b-2")}));
    ASSERT_EQ(fiscal.size(), 2);
    EXPECT_EQ(fiscal[0]["saleId"], "a-1");
    EXPECT_EQ(fiscal[1]["saleId"], "b-2");
    EXPECT_TRUE(await(api.fiscalStatus({})).isEmpty());
}

TEST_P(ApiClientTest, RefusalsAreApiExceptionsWithTheirSentence)
{
    const auto wrongCode = errorAs<ApiException>(settle(api.activate(s("999999"))).error);
    ASSERT_TRUE(wrongCode);
    EXPECT_EQ(wrongCode->statusCode(), 401);
    EXPECT_EQ(
        wrongCode->userMessage(), u"That activation code is invalid or has already been used.");

    // Before enrolment there is no token, so the back office refuses the download.
    const auto anonymous = errorAs<ApiException>(settle(api.bootstrap()).error);
    ASSERT_TRUE(anonymous);
    EXPECT_EQ(anonymous->statusCode(), 401);
}

TEST_P(ApiClientTest, ManagerSignsInAndReadsTheBranch)
{
    const auto wrong = errorAs<ApiException>(
        settle(manager.login(s("manager@mukuvisi.example"), s("no"))).error);
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->userMessage(), u"Incorrect email or password.");

    // The sandbox's account is a manager, so its token comes back.
    const std::optional<QString> token
        = await(manager.login(s("manager@mukuvisi.example"), s("sandbox-manager")));
    ASSERT_TRUE(token);
    await(session.saveManager(*token));
    EXPECT_TRUE(await(manager.profile()).fullName);
    const QList<ManagerProduct> products = await(manager.listProducts());
    ASSERT_FALSE(products.isEmpty());
    EXPECT_GT(products[0].priceMinor, 0); // sent as a JSON number
    EXPECT_GT(await(manager.staffCount()), 0);
}

INSTANTIATE_TEST_SUITE_P(Transports, ApiClientTest, testing::Values(false, true),
    [](const auto &info) { return info.param ? "Https" : "Http"; });

TEST(ApiClientTlsTest, UntrustedCertificateIsRefused)
{
    SandboxProcess sandbox({.tls = true});
    TerminalSession session(std::make_unique<MemorySecureStore>());
    ApiClient api(session, QUrl(sandbox.baseUrl())); // the sandbox's own CA is not trusted
    const Outcome<Json> outcome = settle(api.activate(s("123456")));
    EXPECT_NE(errorText(outcome.error).find("TLS handshake"), std::string::npos)
        << errorText(outcome.error);
}

TEST(ApiClientNetworkTest, UnreachableServersCarrySocketWording)
{
    TerminalSession session(std::make_unique<MemorySecureStore>());
    for (const char *base : {"http://127.0.0.1:9/api", "http://nowhere.invalid/api"}) {
        ApiClient api(session, QUrl(s(base)));
        const Outcome<ReplyBytes> outcome = settle(api.bootstrap());
        EXPECT_NE(errorText(outcome.error).find("SocketException"), std::string::npos)
            << base << ": " << errorText(outcome.error);
    }
}

// Exactly what goes over the wire, and replies a real back office would rarely send.
class ApiClientWireTest : public testing::Test
{
protected:
    const CannedHttpServer::Request &lastRequest() { return server.requests().constLast(); }

    CannedHttpServer server{{.status = 200, .body = "{}"}};
    TerminalSession session{std::make_unique<MemorySecureStore>()};
    ApiClient api{session, server.url(s("/api"))};
    ManagerApiClient manager{session, server.url(s("/api"))};
};

TEST_F(ApiClientWireTest, TokensTravelOnlyWhereTheyBelong)
{
    await(api.bootstrap());
    EXPECT_FALSE(lastRequest().hasHeader("authorization")); // nothing held yet

    await(session.save({.branchId = s("b1"),
        .tenantId = s("t"),
        .terminalId = s("t1"),
        .terminalToken = s("terminal-token")}));
    await(session.saveManager(s("manager-token")));

    await(api.activate(s("123456")));
    EXPECT_EQ(lastRequest().method, "POST");
    EXPECT_EQ(lastRequest().path, "/api/terminals/activate");
    EXPECT_EQ(lastRequest().body, R"({"code":"123456"})");
    EXPECT_FALSE(lastRequest().hasHeader("authorization"));
    EXPECT_EQ(lastRequest().headers.value("content-type"), "application/json");

    await(api.bootstrap());
    EXPECT_EQ(lastRequest().path, "/api/sync/bootstrap");
    EXPECT_EQ(lastRequest().headers.value("authorization"), "Bearer terminal-token");

    await(api.syncOutbox(Json::array()));
    EXPECT_EQ(lastRequest().body, R"({"events":[]})");
    EXPECT_EQ(lastRequest().headers.value("authorization"), "Bearer terminal-token");

    server.setReply({.body = "[]"});
    await(api.fiscalStatus({s("a-1"), s("b-2")}));
    EXPECT_EQ(lastRequest().method, "GET");
    EXPECT_EQ(lastRequest().path, "/api/sync/fiscal-status?saleIds=a-1,b-2");
    await(manager.staffCount());
    EXPECT_EQ(lastRequest().path, "/api/employees");
    EXPECT_EQ(lastRequest().headers.value("authorization"), "Bearer manager-token");

    server.setReply({.body = "{}"});
    await(manager.login(s("a@b.example"), s("pw")));
    EXPECT_EQ(lastRequest().body, R"({"email":"a@b.example","password":"pw"})");
    EXPECT_FALSE(lastRequest().hasHeader("authorization"));
    await(manager.profile());
    EXPECT_EQ(lastRequest().headers.value("authorization"), "Bearer manager-token");

    // An empty token held is still sent, so the back office answers 401 rather than guessing.
    await(session.saveManager(QString()));
    await(manager.profile());
    EXPECT_TRUE(lastRequest().headers.value("authorization").startsWith("Bearer"));
}

TEST_F(ApiClientWireTest, StatusDecidesBetweenSuccessAndApiException)
{
    const std::pair<int, const char *> cases[] = {
        {400, "The server rejected the sync request. Update the POS app and try again."},
        {401, "That activation code is invalid or has already been used."},
        {403, "This store cannot be activated right now. Contact your administrator."},
        {422, "Something went wrong. Please try again."},
        {500, "The server encountered an error. Please try again in a moment."},
        {502, "The server encountered an error. Please try again in a moment."},
    };
    for (const auto &[status, sentence] : cases) {
        server.setReply({.status = status, .body = "{}"});
        const auto error = errorAs<ApiException>(settle(api.bootstrap()).error);
        ASSERT_TRUE(error) << status;
        EXPECT_EQ(error->statusCode(), status);
        EXPECT_EQ(error->userMessage().toStdString(), sentence);
    }
    server.setReply({.status = 399, .body = R"({"ok":true})"});
    EXPECT_EQ(await(api.bootstrap()).view(), R"({"ok":true})");
}

TEST_F(ApiClientWireTest, BodiesAreDecodedByTheirCharset)
{
    const QByteArray latin1 = QStringLiteral("Caf\u00e9").toLatin1();
    const QByteArray utf8 = QStringLiteral("Caf\u00e9").toUtf8();
    const std::tuple<QByteArray, QByteArray> cases[] = {
        {"application/json", utf8},
        {"application/json; charset=ISO-8859-1", latin1},
        {"text/plain; charset=\"utf-8\"", utf8},
        {"text/plain", latin1},
        {"text/plain; charset=x-unheard-of", latin1},
    };
    for (const auto &[contentType, bytes] : cases) {
        server.setReply({.status = 422, .body = bytes, .contentType = contentType});
        const auto error = errorAs<ApiException>(settle(api.bootstrap()).error);
        ASSERT_TRUE(error) << contentType.toStdString();
        EXPECT_EQ(error->body(), QStringLiteral("Caf\u00e9")) << contentType.toStdString();
    }
    // The catalog is handed on as UTF-8 whatever charset it came in.
    server.setReply({.body = "\"" + latin1 + "\"", .contentType = "text/plain; charset=latin1"});
    EXPECT_EQ(await(api.bootstrap()).view(), ("\"" + utf8 + "\"").toStdString());
}

TEST_F(ApiClientWireTest, SuccessfulRepliesOfTheWrongKindFail)
{
    server.setReply({.body = "<html>portal login</html>"});
    const Outcome<Json> notJson = settle(api.activate(s("123456")));
    EXPECT_TRUE(notJson.error);
    EXPECT_FALSE(errorAs<ApiException>(notJson.error));

    server.setReply({.body = "[1,2]"});
    EXPECT_TRUE(errorAs<JsonShapeError>(settle(api.activate(s("123456"))).error));
    server.setReply({.body = R"({"products":[]})"});
    EXPECT_TRUE(errorAs<JsonShapeError>(settle(manager.listProducts()).error));
    EXPECT_TRUE(await(api.fiscalStatus({s("a-1")})).isEmpty()); // an object, not a list
}

// Only the reply of a role that may use the manager tablet is read on to its token; there a
// missing token, like a role that is no text, is a malformed reply.
TEST_F(ApiClientWireTest, SignInHandsBackTheTokenOfManagersOnly)
{
    const std::pair<const char *, std::optional<QString>> answered[] = {
        {R"({"role":"MANAGER","accessToken":"m"})", s("m")},
        {R"({"role":"SUPER_ADMIN","accessToken":"a"})", s("a")},
        {R"({"role":"CASHIER","accessToken":"c"})", std::nullopt},
        {R"({"role":"CASHIER","accessToken":7})", std::nullopt},
        {R"({"role":null})", std::nullopt},
    };
    for (const auto &[reply, token] : answered) {
        server.setReply({.body = reply});
        EXPECT_EQ(await(manager.login(s("a@b.example"), s("pw"))), token) << reply;
    }
    const std::pair<const char *, const char *> refused[] = {
        {R"({"role":"MANAGER"})", "sign-in reply.accessToken is missing or not text"},
        {R"({"role":"MANAGER","accessToken":7})",
            "sign-in reply.accessToken is missing or not text"},
        {R"({"role":["MANAGER"],"accessToken":"m"})", "sign-in reply.role is missing or not text"},
    };
    for (const auto &[reply, error] : refused) {
        server.setReply({.body = reply});
        EXPECT_EQ(errorText(settle(manager.login(s("a@b.example"), s("pw"))).error), error)
            << reply;
    }
}

// A reply nested 20,000 deep is refused as it is read, like any malformed reply: building it
// whole and destroying it again would overflow the stack.
TEST_F(ApiClientWireTest, DeeplyNestedRepliesAreRefusedAsMalformed)
{
    const QByteArray deep = QByteArray(20000, '[') + QByteArray(20000, ']');
    server.setReply({.body = deep});
    EXPECT_TRUE(errorAs<Json::parse_error>(settle(api.activate(s("123456"))).error));
    EXPECT_TRUE(errorAs<Json::parse_error>(settle(api.fiscalStatus({s("a-1")})).error));
    EXPECT_TRUE(errorAs<Json::parse_error>(settle(manager.listProducts()).error));
    // Nesting within the limit reads as before.
    server.setReply({.body = QByteArray(kMaxJsonDepth, '[') + QByteArray(kMaxJsonDepth, ']')});
    EXPECT_EQ(await(api.fiscalStatus({s("a-1")})).size(), 1);
    EXPECT_TRUE(parseJsonOrDiscarded(deep.toStdString()).is_discarded());
}

// A number no double holds is malformed text like any other, refused the same way.
TEST_F(ApiClientWireTest, NumbersPastADoublesRangeAreRefusedAsMalformed)
{
    server.setReply({.body = "[1E400]"});
    EXPECT_TRUE(errorAs<Json::parse_error>(settle(api.fiscalStatus({s("a-1")})).error));
    EXPECT_TRUE(errorAs<Json::parse_error>(settle(manager.listProducts()).error));
}

// Limits small enough to reach in a test; the real ones differ only in size.
class ApiClientLimitsTest : public testing::Test
{
protected:
    static constexpr qint64 cap = qint64(1) << 20;
    static constexpr ReplyLimits small{1s, cap};

    TerminalSession session{std::make_unique<MemorySecureStore>()};
};

TEST_F(ApiClientLimitsTest, AReplyStillArrivingAtTheDeadlineFailsLikeASilentOne)
{
    EndlessHttpServer server(EndlessHttpServer::Pace::Trickle);
    ApiClient api(session, server.url(s("/api")), {}, {.calls = small, .catalog = small});
    const Outcome<ReplyBytes> outcome = settle(api.bootstrap());
    ASSERT_TRUE(errorAs<NetworkError>(outcome.error));
    EXPECT_EQ(errorText(outcome.error),
        "SocketException: No complete reply from 127.0.0.1:" + std::to_string(server.url().port())
            + " within 1 seconds");
    EXPECT_EQ(friendlyNetworkMessage(s(errorText(outcome.error).c_str())),
        friendlyNetworkMessage(s("SocketException: No data from 127.0.0.1:80 for 60 seconds")));
}

// An endless body is cut off soon after the cap, long before it could exhaust memory.
TEST_F(ApiClientLimitsTest, AnEndlessBodyIsCutOffAtTheCap)
{
    EndlessHttpServer server(EndlessHttpServer::Pace::Flood);
    // The deadline is far off, so only the cap can end these replies, however slow the machine.
    const ReplyLimits capped{30s, cap};
    ApiClient api(session, server.url(s("/api")), {}, {.calls = capped, .catalog = capped});
    const Outcome<ReplyBytes> catalog = settle(api.bootstrap());
    ASSERT_TRUE(errorAs<NetworkError>(catalog.error));
    EXPECT_EQ(errorText(catalog.error), "The server's reply was too large.");
    EXPECT_LT(server.bytesSent(), 32 * cap);
}

#if defined(__SANITIZE_ADDRESS__)
#define ORVANE_UNDER_ASAN
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVANE_UNDER_ASAN
#endif
#endif

// The process's peak resident memory in bytes, where the system tells it (Linux): counted anew
// from the first call.
class PeakResidentMemory
{
public:
    PeakResidentMemory()
    {
        QFile reset(s("/proc/self/clear_refs"));
        m_measured = reset.open(QIODevice::WriteOnly) && reset.write("5") == 1;
    }
    bool measured() const { return m_measured; }
    qint64 bytes() const
    {
        QFile status(s("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
        return -1;
    }

private:
    bool m_measured = false;
};

QStringList downloadSpools()
{
    return QDir::temp().entryList({s("orvane-download-*")}, QDir::Files);
}

// An endless catalog goes to a temporary file as it arrives, so until the cap cuts it the
// terminal holds its pages at most once, in memory the system may reclaim, and no buffer growing
// with it: the resident peak stays a small constant above where it started, whatever the cap.
// The file goes with the failed download.
TEST_F(ApiClientLimitsTest, AnEndlessCatalogIsCutAtTheCapWithoutGrowingInMemory)
{
    constexpr qint64 catalogCap = qint64(256) << 20;
    ThreadedFloodServer server(2 * catalogCap);
    ApiClient api(
        session, server.url(s("/api")), {}, {.calls = small, .catalog = {120s, catalogCap}});
    const QStringList spoolsBefore = downloadSpools();
    const qint64 startedAt = PeakResidentMemory().bytes();
    const PeakResidentMemory peak;

    const Outcome<ReplyBytes> catalog = settle(api.bootstrap());
    EXPECT_EQ(errorText(catalog.error), "The server's reply was too large.");
    EXPECT_GT(server.bytesSent(), catalogCap);
    EXPECT_EQ(downloadSpools(), spoolsBefore);
#ifdef ORVANE_UNDER_ASAN
    GTEST_SKIP() << "the sanitizer keeps freed memory in quarantine";
#endif
    if (!peak.measured())
        GTEST_SKIP() << "no peak resident memory on this system";
    EXPECT_LT(peak.bytes() - startedAt, qint64(64) << 20);
}

// An endless answer to an upload is cut off at the cap too, long before the deadline.
TEST_F(ApiClientLimitsTest, AnEndlessBodyAnsweringAnUploadIsCutOffAtTheCap)
{
    EndlessHttpServer server(EndlessHttpServer::Pace::Flood);
    const ReplyLimits capped{30s, cap};
    ApiClient api(session, server.url(s("/api")), {}, {.calls = capped, .catalog = capped});
    EXPECT_EQ(errorText(settle(api.syncOutbox(Json::array())).error),
        "The server's reply was too large.");
    EXPECT_LT(server.bytesSent(), 32 * cap);
}

// While the terminal's thread is busy, Qt's network thread takes in no more than the read-ahead
// and what the sockets hold (here the loopback buffers can grow to some 36 MiB), whether the
// flood answers a download or an upload: a server faster than the event loop cannot pile a reply
// up in memory.
TEST_F(ApiClientLimitsTest, ABusyTerminalTakesInNoMoreThanTheSocketsHold)
{
    const auto takenWhileBusy = [this](auto send) {
        ThreadedFloodServer server(256 * cap);
        const ReplyLimits capped{30s, cap};
        ApiClient api(session, server.url(s("/api")), {}, {.calls = capped, .catalog = capped});
        qint64 taken = -1;
        QTimer busy;
        QObject::connect(&busy, &QTimer::timeout, [&] {
            if (server.bytesSent() == 0)
                return;
            busy.stop();
            const qint64 before = server.bytesSent();
            // The event loop stands still meanwhile.
            taken = server.bytesSentOnceStalled() - before;
        });
        // Every pass of the event loop, so that the stall starts at the first bytes even when the
        // whole cap would arrive within a few milliseconds.
        busy.start(0ms);
        EXPECT_TRUE(settle(send(api)).error); // too large, once the thread reads again
        return taken;
    };
    const qint64 taken[] = {takenWhileBusy([](ApiClient &api) { return api.bootstrap(); }),
        takenWhileBusy([](ApiClient &api) { return api.syncOutbox(Json::array()); })};
    for (const qint64 bytes : taken) {
        EXPECT_GE(bytes, 0);
        EXPECT_LT(bytes, 128 * cap);
    }
}

// Content-Length announces each size, so the cap is checked on the bytes as they come and on
// the announcement alike. Error bodies get the small calls' cap even on the catalog download.
TEST_F(ApiClientLimitsTest, RepliesUpToTheCapAreReadAndLargerOnesRefused)
{
    CannedHttpServer server;
    ApiClient api(session, server.url(s("/api")), {},
        {.calls = small, .catalog = {1s, 2 * kCallLimits.maxBytes}});
    const auto objectOf
        = [](qint64 size) { return "{\"p\":\"" + QByteArray(size - 8, 'x') + "\"}"; };

    server.setReply({.body = objectOf(cap)});
    EXPECT_EQ(await(api.syncOutbox(Json::array()))["p"].get<std::string>().size(), cap - 8);
    server.setReply({.body = objectOf(cap + 1)});
    EXPECT_EQ(errorText(settle(api.syncOutbox(Json::array())).error),
        "The server's reply was too large.");

    server.setReply({.status = 500, .body = objectOf(kCallLimits.maxBytes)});
    EXPECT_TRUE(errorAs<ApiException>(settle(api.bootstrap()).error));
    server.setReply({.status = 500, .body = objectOf(kCallLimits.maxBytes + 1)});
    EXPECT_EQ(errorText(settle(api.bootstrap()).error), "The server's reply was too large.");
}

} // namespace
