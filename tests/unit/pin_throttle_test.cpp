// Wrong PINs in a row lock the pad they were typed on, longer for each round, across restarts.

#include "data/pin_throttle.h"
#include "terminal_fixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace Qt::StringLiterals;

// A terminal over a database folder that outlives it, with a clock the test moves.
class PinThrottleTest : public testing::Test
{
protected:
    void SetUp() override { restart(); }

    // A new terminal over the same database, as after a power cut.
    void restart()
    {
        terminal.reset();
        terminal = std::make_unique<TestTerminal>(
            QUrl(u"http://127.0.0.1:9/api"_s), QHash<QString, QString>{}, QString(), folder.path());
        terminal->pinThrottle.setClock([this] { return now; });
    }

    void wrongSignIns(int count)
    {
        for (int i = 0; i < count; ++i)
            EXPECT_FALSE(await(terminal->state.loginWithPin(u"amy"_s, u"9999"_s)));
    }

    std::optional<qint64> signInLockSecs()
    {
        const auto until = await(terminal->pinThrottle.lockedUntil(PinPad::signIn));
        return until ? std::optional(now.secsTo(*until)) : std::nullopt;
    }

    QTemporaryDir folder;
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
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
    terminal->addEmployee("amy", "CASHIER", "1234");
    struct Case {
        int wrong;
        std::optional<qint64> lockedFor;
    };
    // Each row follows the one before it, the previous lock waited out.
    const Case table[] = {{4, std::nullopt}, {1, 30}, {4, std::nullopt}, {1, 60}, {5, 120}};
    for (const Case &c : table) {
        wrongSignIns(c.wrong);
        EXPECT_EQ(signInLockSecs(), c.lockedFor) << c.wrong;
        if (c.lockedFor)
            now = now.addSecs(*c.lockedFor);
    }
}

TEST_F(PinThrottleTest, LockedPadRefusesEvenTheRightPinAndSurvivesARestart)
{
    terminal->addEmployee("amy", "CASHIER", "1234");
    wrongSignIns(5);
    restart();
    EXPECT_FALSE(await(terminal->state.loginWithPin(u"amy"_s, u"1234"_s)));
    EXPECT_EQ(terminal->state.errorMessage(), u"Too many wrong PINs: the PIN pad is locked."_s);
    EXPECT_EQ(signInLockSecs(), 30); // a refused try while locked adds nothing

    now = now.addSecs(30);
    EXPECT_EQ(signInLockSecs(), std::nullopt);
    EXPECT_TRUE(await(terminal->state.loginWithPin(u"amy"_s, u"1234"_s)));
}

TEST_F(PinThrottleTest, RightPinStartsTheCountOver)
{
    terminal->addEmployee("amy", "CASHIER", "1234");
    wrongSignIns(5);
    now = now.addSecs(30);
    wrongSignIns(4);
    EXPECT_TRUE(await(terminal->state.loginWithPin(u"amy"_s, u"1234"_s)));
    wrongSignIns(4);
    EXPECT_EQ(signInLockSecs(), std::nullopt);
    wrongSignIns(1);
    EXPECT_EQ(signInLockSecs(), 30); // the first round again, not the second
}

TEST_F(PinThrottleTest, ApprovalPadIsCountedApart)
{
    terminal->addEmployee("amy", "CASHIER", "1234");
    terminal->addEmployee("sue", "SUPERVISOR", "2222");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(await(terminal->state.verifySupervisorPin(u"9999"_s)), std::nullopt);
    EXPECT_EQ(await(terminal->state.verifySupervisorPin(u"2222"_s)), std::nullopt); // locked
    EXPECT_EQ(signInLockSecs(), std::nullopt);
    EXPECT_TRUE(await(terminal->state.loginWithPin(u"amy"_s, u"1234"_s)));

    now = now.addSecs(30);
    EXPECT_EQ(await(terminal->state.verifySupervisorPin(u"2222"_s))->id, u"sue"_s);
}

} // namespace
