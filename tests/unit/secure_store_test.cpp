/*
 * Runs the memory, file and fallback secure stores, and the one the platform factory returns,
 * through reads, writes and removals awaited on the event loop. A parameterised contract holds the
 * memory and file stores to the same rules for keys and values; file-only cases add permissions,
 * persistence between instances and damaged or unreadable files. The fallback cases put a scripted
 * keychain in front of a real file store, where the way the first call ends decides which store
 * serves the later ones.
 */
#include "data/file_secure_store.h"
#include "data/secure_store.h"
#include "settle.h"
#include "warning_capture.h"

#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using Optional = std::optional<QString>;

// Masks out the user bits and then demands exactly the owner's read and write bits. A group, other
// or execute bit fails it, and so does a missing owner bit: mode 0644 leaves ReadGroup and
// ReadOther over and gives false.
bool ownerOnly(const QString &path)
{
    // ReadUser/WriteUser mirror the owner bits for the file's owner.
    const auto rest = QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser);
    return rest == (QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// The in-memory and file stores keep the same contract.
struct StoreKind {
    const char *name;
    std::function<std::unique_ptr<SecureStore>(const QString &dir)> make;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StoreKind.
void PrintTo(const StoreKind &kind, std::ostream *out)
{
    *out << kind.name;
}

class LocalStoreContract : public testing::TestWithParam<StoreKind>
{
protected:
    QTemporaryDir m_dir;
};

TEST_P(LocalStoreContract, ReadsWritesAndRemovesByKey)
{
    auto store = GetParam().make(m_dir.path());

    EXPECT_EQ(await(store->read(u"orvane.a"_s)), std::nullopt);
    await(store->write(u"orvane.a"_s, u"first"_s));
    // A null QString compares equal to an empty one, so either may come back; what the read below
    // rules out is nullopt.
    await(store->write(u"orvane.b"_s, QString()));
    await(store->write(u"orvane.a"_s, u"second"_s));
    EXPECT_EQ(await(store->read(u"orvane.a"_s)), Optional(u"second"_s));
    EXPECT_EQ(await(store->read(u"orvane.b"_s)), Optional(QString())) << "empty is not absent";

    await(store->remove(u"orvane.a"_s));
    // Removing a key that was never written has to complete like any other removal.
    await(store->remove(u"orvane.never"_s));
    EXPECT_EQ(await(store->read(u"orvane.a"_s)), std::nullopt);
    EXPECT_EQ(await(store->read(u"orvane.b"_s)), Optional(QString()));
}

INSTANTIATE_TEST_SUITE_P(SecureStore, LocalStoreContract,
    testing::Values(
        StoreKind{"Memory", [](const QString &) { return std::make_unique<MemorySecureStore>(); }},
        StoreKind{"File",
            [](const QString &dir) {
                // Nothing creates the app folder beforehand: the first read has to cope with a
                // missing file and the first write has to make the folder.
                return std::make_unique<FileSecureStore>(dir + u"/app/credentials.json"_s);
            }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SecureStoreMemory, AnswersThroughTheEventLoop)
{
    MemorySecureStore store({{u"k"_s, u"v"_s}});
    auto pending = store.read(u"k"_s);
    // A QCoro task starts running when it is called, so a store that answered without suspending
    // would be ready here already.
    EXPECT_FALSE(pending.isReady());
    EXPECT_EQ(await(std::move(pending)), Optional(u"v"_s));
}

class SecureStoreFile : public testing::Test
{
protected:
    QString path() const { return m_dir.path() + u"/data/credentials.json"_s; }
    QTemporaryDir m_dir;
};

TEST_F(SecureStoreFile, StaysOwnerOnlyEvenOverAWorldReadableFile)
{
    FileSecureStore store(path());
    await(store.write(u"orvane.terminalToken"_s, u"token-1"_s));
    EXPECT_TRUE(ownerOnly(path())) << "new file";

    // Widens the file from 0600 to 0644, so a rewrite that kept the mode of the existing file
    // would fail the check below.
    ASSERT_TRUE(QFile::setPermissions(
        path(), QFile::permissions(path()) | QFileDevice::ReadOther | QFileDevice::ReadGroup));
    await(store.write(u"orvane.terminalToken"_s, u"token-2"_s));
    EXPECT_TRUE(ownerOnly(path())) << "rewritten file";
}

TEST_F(SecureStoreFile, ValuesSurviveANewInstance)
{
    // Each temporary store is gone by the end of its statement, so the two writes share only the
    // file. The second has to keep the first one's key when it saves its own.
    await(FileSecureStore(path()).write(u"orvane.branchId"_s, u"branch-9"_s));
    await(FileSecureStore(path()).write(u"orvane.terminalId"_s, u"term-3"_s));

    FileSecureStore reopened(path());
    EXPECT_EQ(await(reopened.read(u"orvane.branchId"_s)), Optional(u"branch-9"_s));
    EXPECT_EQ(await(reopened.read(u"orvane.terminalId"_s)), Optional(u"term-3"_s));
}

TEST_F(SecureStoreFile, DamagedFileCountsAsEmptyAndIsReplacedOnWrite)
{
    QDir().mkpath(m_dir.path() + u"/data"_s);
    QFile damaged(path());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // The JSON breaks off inside a string, so the file exists and opens but cannot be parsed.
    damaged.write("{\"orvane.terminalToken\": \"tok");
    damaged.close();

    // Starts before the store is built, so a warning from the constructor would count towards the
    // single one expected too.
    WarningCapture capture;
    FileSecureStore store(path());
    EXPECT_EQ(await(store.read(u"orvane.terminalToken"_s)), std::nullopt);
    EXPECT_EQ(capture.warnings().size(), 1);

    await(store.write(u"orvane.terminalToken"_s, u"fresh"_s));
    EXPECT_EQ(await(FileSecureStore(path()).read(u"orvane.terminalToken"_s)), Optional(u"fresh"_s));
}

TEST_F(SecureStoreFile, UnreadableFileIsAnErrorNotAnEmptyStore)
{
    // A folder exists but cannot be opened as a file, which sets this case apart from a missing
    // file and from a damaged one.
    FileSecureStore store(m_dir.path()); // a folder where the file should be
    const auto outcome = settle(store.read(u"k"_s));
    EXPECT_NE(
        errorText(outcome.error).find("Could not read the credentials file"), std::string::npos);
}

// A keychain that answers as told, through the event loop.
class FakeKeychain : public MemorySecureStore
{
public:
    enum class Answer { Works, NoBackend, Refuses };
    Answer answer = Answer::Works;
    int calls = 0;

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        // The scripted reply comes first in all three operations, so a call that throws leaves the
        // stored values untouched.
        co_await reply();
        co_return co_await MemorySecureStore::read(key);
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        co_await reply();
        co_await MemorySecureStore::write(key, value);
    }
    QCoro::Task<> remove(QString key) override
    {
        co_await reply();
        co_await MemorySecureStore::remove(key);
    }

private:
    QCoro::Task<> reply()
    {
        // Counted before the wait and before a throw, so failed calls are included.
        ++calls;
        // Suspends even at zero milliseconds. The answer is looked at after the wait, so the value
        // set by then is the one that applies.
        co_await QCoro::sleepFor(0ms);
        if (answer == Answer::NoBackend)
            throw SecureStoreUnavailable(u"Could not read \"k\" in the system keychain: no"_s);
        if (answer == Answer::Refuses)
            throw SecureStoreError(u"Could not read \"k\" in the system keychain: denied"_s);
    }
};

// A fake keychain in front of a real file store in a folder of its own.
struct FallbackRig {
    QString path() const { return dir.path() + u"/credentials.json"_s; }

    QTemporaryDir dir;
    // The store below takes ownership; this pointer only lets a test script and count calls while
    // the store lives. The order of the members matters: the store's initialiser uses both dir and
    // keychain, and on destruction the store goes before its folder.
    FakeKeychain *keychain = new FakeKeychain;
    FallbackSecureStore store{
        std::unique_ptr<SecureStore>(keychain), std::make_unique<FileSecureStore>(path())};
};

TEST(SecureStoreFallback, NoKeychainMovesToTheFileForGoodWithOneWarning)
{
    FallbackRig rig;
    rig.keychain->answer = FakeKeychain::Answer::NoBackend;
    WarningCapture capture;

    await(rig.store.write(u"orvane.terminalToken"_s, u"secret-token"_s));
    rig.keychain->answer = FakeKeychain::Answer::Works; // too late: the first answer decided
    await(rig.store.write(u"orvane.branchId"_s, u"branch-1"_s));
    await(rig.store.remove(u"orvane.branchId"_s));

    EXPECT_EQ(await(rig.store.read(u"orvane.terminalToken"_s)), Optional(u"secret-token"_s));
    // A second store on the same path shows that the value is on disk and not just remembered by
    // the fallback.
    EXPECT_EQ(await(FileSecureStore(rig.path()).read(u"orvane.terminalToken"_s)),
        Optional(u"secret-token"_s));
    EXPECT_TRUE(ownerOnly(rig.path()));
    // The one call is the first write; the second write, the removal and the read went straight to
    // the file.
    EXPECT_EQ(rig.keychain->calls, 1);
    ASSERT_EQ(capture.warnings().size(), 1);
    EXPECT_FALSE(capture.warnings().front().contains(u"secret-token"_s));
}

TEST(SecureStoreFallback, OnceTheKeychainAnsweredItsFailuresReachTheCaller)
{
    // A refusal is an answer just as a success is: after either one, a missing backend no longer
    // leads to the file.
    for (const auto first : {FakeKeychain::Answer::Works, FakeKeychain::Answer::Refuses}) {
        SCOPED_TRACE(first == FakeKeychain::Answer::Works ? "worked first" : "refused first");
        FallbackRig rig;
        rig.keychain->answer = first;
        // Uses settle because this write fails in the "refused first" round; its outcome does not
        // matter here.
        settle(rig.store.write(u"orvane.terminalToken"_s, u"token"_s));

        rig.keychain->answer = FakeKeychain::Answer::NoBackend;
        const auto written = settle(rig.store.write(u"orvane.terminalToken"_s, u"token-2"_s));
        EXPECT_NE(errorText(written.error).find("system keychain"), std::string::npos);
        EXPECT_TRUE(settle(rig.store.read(u"orvane.terminalToken"_s)).error);
        // The token must not land in a file unnoticed when the keychain fails later on.
        EXPECT_FALSE(QFile::exists(rig.path()));
    }
}

// This machine runs no Secret Service, so the real store falls back to the file; where a
// keychain does answer, the same round trip goes through it.
TEST(SecureStorePlatform, RoundTripsAValue)
{
    auto store = createPlatformSecureStore();
    // The store is the machine's real one, so a random key keeps the test clear of existing
    // entries and of parallel runs.
    const QString key = u"orvane.test."_s + QUuid::createUuid().toString(QUuid::WithoutBraces);

    await(store->write(key, u"value-1"_s));
    EXPECT_EQ(await(store->read(key)), Optional(u"value-1"_s));
    await(store->remove(key));
    EXPECT_EQ(await(store->read(key)), std::nullopt);
    await(store->remove(key));
}

} // namespace
