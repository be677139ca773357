// Wrong PINs lock the pad they were typed on, longer for each round, across restarts: counted for
// each person and for the pad, for a lock's length whatever the wall clock does.

#include "data/pin_throttle.h"
#include "terminal_fixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// A terminal over a database folder that outlives it, with clocks the test moves.
class PinThrottleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        restart();
        terminal->addEmployee("amy", "CASHIER", "1111");
        terminal->addEmployee("tom", "CASHIER", "2222");
        terminal->addEmployee("sue", "SUPERVISOR", "3333");
    }

    // A new terminal over the same database, as after a power cut: what it knew of the steady
    // clock is gone.
    void restart()
    {
        terminal.reset();
        terminal = std::make_unique<TestTerminal>(
            QUrl(u"http://127.0.0.1:9/api"_s), QHash<QString, QString>{}, QString(), folder.path());
        terminal->pinThrottle.setClock([this] { return now; });
        terminal->pinThrottle.setSteadyClock([this] { return steady; });
    }

    void wait(std::chrono::seconds time)
    {
        now = now.addSecs(time.count());
        steady += time;
    }

    bool signIn(const char *who, const char *pin)
    {
        return await(terminal->state.loginWithPin(QString::fromUtf8(who), QString::fromUtf8(pin)));
    }

    void wrongSignIns(const char *who, int count)
    {
        for (int i = 0; i < count; ++i)
            EXPECT_FALSE(signIn(who, "9999")) << who;
    }

    std::optional<qint64> lockSecs(PinPad pad)
    {
        const auto until = await(terminal->pinThrottle.lockedUntil(pad));
        if (!until)
            return std::nullopt;
        return std::chrono::duration_cast<std::chrono::seconds>(*until - steady).count();
    }

    QTemporaryDir folder;
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    SteadyTime steady = SteadyTime(1'000'000s);
    std::unique_ptr<TestTerminal> terminal;
};

TEST(PinThrottleRule, LockDoublesEachRoundUpToFifteenMinutes)
{
    const std::pair<qint64, qint64> table[]
        = {{1, 30}, {2, 60}, {3, 120}, {4, 240}, {5, 480}, {6, 900}, {7, 900}, {70, 900}};
    for (const auto &[round, seconds] : table)
        EXPECT_EQ(PinThrottle::lockFor(round).count(), seconds) << round;
}

TEST_F(PinThrottleTest, RoundsOfWrongPinsLockTheSignInPad)
{
    struct Case {
        int wrong;
        std::optional<qint64> lockedFor;
    };
    // Each row follows the one before it, the previous lock waited out.
    const Case table[] = {{4, std::nullopt}, {1, 30}, {4, std::nullopt}, {1, 60}, {5, 120}};
    for (const Case &c : table) {
        wrongSignIns("amy", c.wrong);
        EXPECT_EQ(lockSecs(PinPad::signIn), c.lockedFor) << c.wrong;
        if (c.lockedFor)
            wait(std::chrono::seconds(*c.lockedFor));
    }
}

TEST_F(PinThrottleTest, LockedPadRefusesEvenTheRightPinAndSurvivesARestart)
{
    wrongSignIns("amy", 5);
    restart();
    EXPECT_FALSE(signIn("amy", "1111"));
    EXPECT_EQ(terminal->state.errorMessage(), u"Too many wrong PINs: the PIN pad is locked."_s);
    EXPECT_EQ(lockSecs(PinPad::signIn), 30); // a refused try while locked adds nothing

    wait(30s);
    EXPECT_EQ(lockSecs(PinPad::signIn), std::nullopt);
    EXPECT_TRUE(signIn("amy", "1111"));
}

// One step at a pad: a PIN typed for someone (right or wrong), or a quiet spell of 16 minutes.
struct Step {
    const char *who; // nullptr: the quiet spell
    bool right = false;
};
const Step quiet{nullptr};

const char *pinOf(std::string_view who)
{
    return who == "amy" ? "1111" : who == "tom" ? "2222" : "3333";
}

Step wrong(const char *who)
{
    return {who, false};
}
Step right(const char *who)
{
    return {who, true};
}

struct Sequence {
    const char *name;
    std::vector<Step> steps;
    bool locked; // after the last step
};

// Right PINs between wrong ones clear only their own person's count, so no cycling of sign-ins
// buys more than five wrong tries at anyone's PIN, or at the pad within the quiet period.
TEST_F(PinThrottleTest, RightPinsBetweenWrongOnesNeverBuyMoreGuesses)
{
    const auto times = [](int count, std::vector<Step> steps) {
        std::vector<Step> repeated;
        for (int i = 0; i < count; ++i)
            repeated.insert(repeated.end(), steps.begin(), steps.end());
        return repeated;
    };
    const auto then = [](std::vector<Step> steps, std::vector<Step> more) {
        steps.insert(steps.end(), more.begin(), more.end());
        return steps;
    };
    const Sequence table[] = {
        {"guesses at a supervisor between one's own sign-ins",
            then(times(4, {wrong("sue")}), {right("amy"), wrong("sue")}), true},
        {"the same spread over quiet spells",
            then(times(4, {wrong("sue"), right("amy"), quiet}), {wrong("sue")}), true},
        {"wrong PINs for several people, each then signing in",
            then(
                times(2, {wrong("amy"), right("amy"), wrong("tom"), right("tom")}), {wrong("amy")}),
            true},
        {"five wrong at the pad, whoever they were for",
            {wrong("amy"), wrong("tom"), wrong("sue"), wrong("amy"), wrong("tom")}, true},
        {"one's own right PIN starts one's own count over",
            then(times(4, {wrong("amy")}), {right("amy"), quiet, wrong("amy"), wrong("amy")}),
            false},
        {"typos far apart, each person signing in after",
            times(6, {wrong("amy"), right("amy"), quiet}), false},
        {"four at one pad, then a quiet spell, then four",
            then(times(4, {wrong("amy")}), then({quiet}, times(4, {wrong("tom")}))), false},
    };
    for (const Sequence &sequence : table) {
        SCOPED_TRACE(sequence.name);
        await(terminal->database.run([](SQLite::Database &db) {
            db.exec("DELETE FROM pin_throttles; DELETE FROM sign_in_failures");
        }));
        for (const Step &step : sequence.steps) {
            if (!step.who) {
                wait(16min);
                continue;
            }
            ASSERT_EQ(lockSecs(PinPad::signIn), std::nullopt) << "locked before the last step";
            EXPECT_EQ(signIn(step.who, step.right ? pinOf(step.who) : "9999"), step.right);
        }
        EXPECT_EQ(lockSecs(PinPad::signIn).has_value(), sequence.locked);
        wait(16min);
    }
}

// The approval pad cannot tell whose PIN was meant: an approval clears nothing, and only a quiet
// spell starts its count over.
TEST_F(PinThrottleTest, ApprovalsBetweenWrongPinsNeverBuyMoreGuesses)
{
    const struct {
        const char *name;
        std::vector<const char *> pins; // "quiet": 16 minutes without a try
        bool locked;
    } table[] = {
        {"a manager's PIN guessed between approvals",
            {"9999", "9999", "9999", "9999", "3333", "9999"}, true},
        {"wrong PINs between approvals",
            {"9999", "3333", "9999", "3333", "9999", "3333", "9999", "3333", "9999"}, true},
        {"four, a quiet spell, four",
            {"9999", "9999", "9999", "9999", "quiet", "9999", "9999", "9999", "9999"}, false},
    };
    for (const auto &c : table) {
        SCOPED_TRACE(c.name);
        for (const char *pin : c.pins) {
            if (std::string_view(pin) == "quiet") {
                wait(16min);
                continue;
            }
            ASSERT_EQ(lockSecs(PinPad::approval), std::nullopt) << "locked before the last PIN";
            const auto approver
                = await(terminal->state.verifySupervisorPin(QString::fromUtf8(pin)));
            EXPECT_EQ(approver.has_value(), std::string_view(pin) == "3333");
        }
        EXPECT_EQ(lockSecs(PinPad::approval).has_value(), c.locked);
        wait(16min + 15min); // past any lock and the quiet period after it
    }
}

// The wall clock set back or forward a day 10 s into a 30 s lock: the lock still ends 30 s after
// it began while the terminal runs, and after a restart it never lasts longer than its length.
TEST_F(PinThrottleTest, ALockLastsItsLengthWhateverTheWallClockDoes)
{
    const struct {
        const char *name;
        qint64 wallShiftSecs;
        bool restarted;
        qint64 remaining;
    } table[] = {
        {"set back, running", -86'400, false, 20},
        {"set forward, running", 86'400, false, 20},
        {"set back, restarted", -86'400, true, 30},
        {"set back an hour, restarted", -3'600, true, 30},
    };
    for (const auto &c : table) {
        SCOPED_TRACE(c.name);
        restart();
        wrongSignIns("amy", 5);
        ASSERT_EQ(lockSecs(PinPad::signIn), 30);
        wait(10s);
        now = now.addSecs(c.wallShiftSecs);
        if (c.restarted)
            restart();
        EXPECT_EQ(lockSecs(PinPad::signIn), c.remaining);
        EXPECT_FALSE(signIn("amy", "1111"));
        wait(std::chrono::seconds(c.remaining - 1));
        EXPECT_EQ(lockSecs(PinPad::signIn), 1);
        wait(1s);
        EXPECT_EQ(lockSecs(PinPad::signIn), std::nullopt);
        EXPECT_TRUE(signIn("amy", "1111"));
        terminal->state.logout();
        wait(16min + 15min);
    }
}

TEST_F(PinThrottleTest, ApprovalPadIsCountedApart)
{
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(await(terminal->state.verifySupervisorPin(u"9999"_s)), std::nullopt);
    EXPECT_EQ(await(terminal->state.verifySupervisorPin(u"3333"_s)), std::nullopt); // locked
    EXPECT_EQ(lockSecs(PinPad::signIn), std::nullopt);
    EXPECT_TRUE(signIn("amy", "1111"));

    wait(30s);
    EXPECT_EQ(await(terminal->state.verifySupervisorPin(u"3333"_s))->id, u"sue"_s);
}

} // namespace
