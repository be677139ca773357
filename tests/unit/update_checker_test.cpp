// The version comparison, and the manifest fetch against a loopback server.

#include "canned_http_server.h"
#include "services/update_checker.h"
#include "settle.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

// GoogleTest finds this overload by argument-dependent lookup, so it stays outside the unnamed
// namespace below. With it a failed comparison shows the fields of both updates, and missing notes
// print as none.
void PrintTo(const AvailableUpdate &u, std::ostream *out)
{
    *out << "{" << u.version.toStdString() << ", notes " << u.notes.value_or("none").toStdString()
         << ", \"" << u.dialogText.toStdString() << "\", "
         << u.downloadsPageUrl.toString().toStdString() << "}";
}

namespace {

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

TEST(UpdateChecker, IsNewerComparesDotSeparatedNumbers)
{
    struct Case {
        const char *published;
        const char *running;
        bool newer;
    };
    const Case cases[] = {
        {"1.10.0", "1.9.5", true}, // numbers, not text
        {"1.9.5", "1.10.0", false},
        {"1.2", "1.2.0", false}, // a missing piece is 0
        {"1.2.0", "1.2", false},
        {"1.2.0.1", "1.2", true},
        {"1.2.3+45", "1.2.3", false}, // "3+45" is not a number, so it counts as 0
        {"1.2.4-beta", "1.2.3", false},
        {"2", "1.99.99", true},
        {"1.2.3", "1.2.3", false},
        {"", "0.0.1", false},
        {"0.0.1", "", true},
        {"abc", "0", false},
    };
    // Neither string appears in the bare comparison of two booleans, so the message names the pair
    // that failed.
    for (const Case &c : cases) {
        EXPECT_EQ(isNewer(s(c.published), s(c.running)), c.newer)
            << c.published << " against " << c.running;
    }
}

class UpdateCheckerFetch : public testing::Test
{
protected:
    // Sets the reply before the checker sends its request. The checker is a local that lives until
    // await returns, so the check never outlasts the object that started it.
    std::optional<AvailableUpdate> check(CannedHttpServer::Reply reply, const char *running)
    {
        server.setReply(std::move(reply));
        UpdateChecker checker(server.url(), s(running));
        return await(checker.check());
    }

    // GoogleTest builds a new fixture for each test, so the server's request list starts empty
    // every time.
    CannedHttpServer server;
};

TEST_F(UpdateCheckerFetch, ANewerVersionComesWithItsNotesAndTheDownloadsPage)
{
    const auto update = check(
        {200, R"({"pos":{"version":"1.4.0","notes":"Faster checkout."},"other":{}})"}, "1.3.9");

    // The assertion stops the test here, because the next lines index the first request.
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].method, "GET");
    EXPECT_EQ(server.requests()[0].path, "/downloads/versions.json");
    const AvailableUpdate expected{s("1.4.0"), s("Faster checkout."),
        s("Version 1.4.0 is ready.\n\nFaster checkout."), server.url(s("/downloads"))};
    EXPECT_EQ(update, expected);
}

TEST_F(UpdateCheckerFetch, WithoutNotesTheTextIsOneSentence)
{
    const auto update = check({200, R"({"pos":{"version":"2.0"}})"}, "1.3.9");

    ASSERT_TRUE(update);
    EXPECT_EQ(update->notes, std::nullopt);
    EXPECT_EQ(update->dialogText, s("Version 2.0 is ready."));
}

TEST_F(UpdateCheckerFetch, AnythingButANewerVersionGivesNothing)
{
    // The checks run as version 1.3.9. Apart from the first two rows, the replies hold a number
    // that would count as newer, or no usable version at all, so the empty result has to come from
    // the status or the shape of the reply. Notes of the wrong type reject the whole update, even
    // with a valid version.
    const std::pair<const char *, CannedHttpServer::Reply> cases[] = {
        {"same version", {200, R"({"pos":{"version":"1.3.9","notes":"x"}})"}},
        {"older version", {200, R"({"pos":{"version":"1.3.1"}})"}},
        {"no pos", {200, R"({"desktop":{"version":"9.0.0"}})"}},
        {"pos without version", {200, R"({"pos":{"notes":"x"}})"}},
        {"version of another kind", {200, R"({"pos":{"version":2}})"}},
        {"notes of another kind", {200, R"({"pos":{"version":"9.0","notes":[1]}})"}},
        {"pos of another kind", {200, R"({"pos":"9.0.0"})"}},
        {"not an object", {200, R"(["9.0.0"])"}},
        {"not JSON", {200, "<html>9.0.0</html>"}},
        {"not found", {404, R"({"pos":{"version":"9.0.0"}})"}},
        {"server error", {500, R"({"pos":{"version":"9.0.0"}})"}},
    };
    for (const auto &[name, reply] : cases)
        EXPECT_EQ(check(reply, "1.3.9"), std::nullopt) << name;
}

TEST(UpdateChecker, AnUnreachableServerGivesNothing)
{
    // Borrows a port from a server that is destroyed at the end of the block, so nothing should be
    // listening there when the checker connects.
    quint16 closedPort = 0;
    {
        CannedHttpServer gone;
        closedPort = gone.url().port();
    }
    UpdateChecker checker(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedPort)), s("1.0"));
    EXPECT_EQ(await(checker.check()), std::nullopt);
}

TEST_F(UpdateCheckerFetch, AServerThatAnswersAfterSixSecondsGivesNothingAfterFive)
{
    QElapsedTimer clock;
    clock.start();
    // 9.0.0 is newer than 1.0, so only giving up early can produce nothing here.
    EXPECT_EQ(check({200, R"({"pos":{"version":"9.0.0"}})", 6s}, "1.0"), std::nullopt);
    EXPECT_GE(clock.elapsed(), 4000); // Qt timers may fire a little early
    // Staying below the reply's delay of six seconds shows that the check did not simply wait for
    // the answer.
    EXPECT_LT(clock.elapsed(), 5900);
}

} // namespace
