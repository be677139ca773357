/*
 * Runs a terminal session against an in-memory store that logs its traffic, and checks both what
 * the session's getters answer and which storage calls it makes, in what order. The store is
 * handed over to the session, while the tests keep a plain pointer to it to read the log, set a
 * failing key or look at the stored values. Tasks are driven to their end by `await`, or by
 * `settle` where a failure is expected. Memory and storage are checked apart, since a save changes
 * memory at once and may leave older values in storage.
 */
#include "data/session.h"
#include "settle.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

using Optional = std::optional<QString>;

// Records each storage call as "read key", "write key=value" or "remove key", notes calls that
// start before the previous one has answered, and fails the calls on `failingKey`.
class RecordingStore : public MemorySecureStore
{
public:
    using MemorySecureStore::MemorySecureStore;

    // In the order the calls began. A call that fails is listed too, because it is logged before
    // the failure is thrown.
    QStringList calls;
    bool overlapped = false;
    QString failingKey;

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        // This runs inside the coroutine, so a failure thrown by `begin` is held in the task and
        // reaches whoever awaits it.
        begin(u"read "_s + key, key);
        auto value = co_await MemorySecureStore::read(key);
        // Lowered only after the base store has answered. A call begun in the meantime still finds
        // the count above zero and is noted as overlapping.
        --m_inFlight;
        co_return value;
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        begin(u"write "_s + key + u'=' + value, key);
        co_await MemorySecureStore::write(key, value);
        --m_inFlight;
    }
    QCoro::Task<> remove(QString key) override
    {
        begin(u"remove "_s + key, key);
        co_await MemorySecureStore::remove(key);
        --m_inFlight;
    }

private:
    void begin(const QString &call, const QString &key)
    {
        calls.append(call);
        // Thrown before the count is raised: the failed call never reaches the line that lowers
        // it, so raising it first would make every later call look overlapped.
        if (key == failingKey)
            throw SecureStoreError(u"Could not save \"%1\" in the system keychain"_s.arg(key));
        // Looks at the count before adding this call, so a call on its own sees zero. Once set,
        // the flag stays set for the life of the store.
        overlapped = overlapped || m_inFlight > 0;
        ++m_inFlight;
    }
    int m_inFlight = 0;
};

// All eight keys the session writes, with values that differ from those the tests save, so an old
// value left in storage can be told from a new one.
const QHash<QString, QString> everyKey{
    {u"orvane.terminalToken"_s, u"tok-old"_s},
    {u"orvane.tenantId"_s, u"ten-old"_s},
    {u"orvane.branchId"_s, u"br-old"_s},
    {u"orvane.terminalId"_s, u"term-old"_s},
    {u"orvane.storeName"_s, u"Old Store"_s},
    {u"orvane.companyName"_s, u"Old Co"_s},
    {u"orvane.managerToken"_s, u"mgr-old"_s},
    {u"orvane.managerName"_s, u"Old Manager"_s},
};

// The session owns its store; the test keeps a view of it.
struct Rig {
    explicit Rig(QHash<QString, QString> stored = {})
        : store(new RecordingStore(std::move(stored)))
        , session(std::unique_ptr<SecureStore>(store))
    {
    }
    // Must stay declared before `session`: members are initialised in this order, and the
    // session's initialiser takes this pointer. It does not own the store, so it is valid only
    // while the session lives.
    RecordingStore *store;
    TerminalSession session;
};

// The tenant id is missing from the expected reads: it is written by a save and removed by a
// clear, but a load does not fetch it. The store name and manager name are left out of storage
// here to show that they load as none.
TEST(TerminalSession, LoadReadsEachFieldInOrderAndAbsentKeysAsNone)
{
    Rig rig({{u"orvane.terminalToken"_s, u"tok"_s}, {u"orvane.branchId"_s, u"br"_s},
        {u"orvane.terminalId"_s, u"term"_s}, {u"orvane.companyName"_s, u"Acme"_s},
        {u"orvane.managerToken"_s, u"mgr"_s}});
    const TerminalSession &s = rig.session;
    EXPECT_EQ(s.terminalToken(), std::nullopt) << "none until loaded";

    await(rig.session.load());

    EXPECT_EQ(rig.store->calls,
        QStringList({u"read orvane.terminalToken"_s, u"read orvane.branchId"_s,
            u"read orvane.terminalId"_s, u"read orvane.storeName"_s, u"read orvane.companyName"_s,
            u"read orvane.managerToken"_s, u"read orvane.managerName"_s}));
    EXPECT_FALSE(rig.store->overlapped);
    EXPECT_EQ(s.terminalToken(), Optional(u"tok"_s));
    EXPECT_EQ(s.branchId(), Optional(u"br"_s));
    EXPECT_EQ(s.terminalId(), Optional(u"term"_s));
    EXPECT_EQ(s.storeName(), std::nullopt);
    EXPECT_EQ(s.companyName(), Optional(u"Acme"_s));
    EXPECT_EQ(s.managerToken(), Optional(u"mgr"_s));
    EXPECT_EQ(s.managerName(), std::nullopt);
}

// Storage starts full but is not loaded, so the values seen during the save can come only from the
// save itself.
TEST(TerminalSession, SaveSetsMemoryFirstThenWritesInOrderOnlyTheGivenNames)
{
    struct Case {
        const char *name;
        Optional storeName;
        Optional companyName;
        QStringList optionalWrites;
    };
    const std::vector<Case> cases{
        {"names given", u"Main St"_s, u"Acme"_s,
            {u"write orvane.storeName=Main St"_s, u"write orvane.companyName=Acme"_s}},
        {"no names", std::nullopt, std::nullopt, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(everyKey);
        // The task is kept instead of awaited at once, so that the getters can be checked between
        // the start of the save and its end.
        auto saving = rig.session.save({.branchId = u"br"_s,
            .companyName = c.companyName,
            .storeName = c.storeName,
            .tenantId = u"ten"_s,
            .terminalId = u"term"_s,
            .terminalToken = u"tok"_s});
        // Readers see the new terminal before storage has answered.
        EXPECT_EQ(rig.session.terminalToken(), Optional(u"tok"_s));
        EXPECT_EQ(rig.session.branchId(), Optional(u"br"_s));
        EXPECT_EQ(rig.session.terminalId(), Optional(u"term"_s));
        EXPECT_EQ(rig.session.storeName(), c.storeName);
        EXPECT_EQ(rig.session.companyName(), c.companyName);
        await(std::move(saving));

        // Checked before the load below, which would add its own reads to the log.
        EXPECT_EQ(rig.store->calls,
            QStringList({u"write orvane.terminalToken=tok"_s, u"write orvane.tenantId=ten"_s,
                u"write orvane.branchId=br"_s, u"write orvane.terminalId=term"_s})
                + c.optionalWrites);
        EXPECT_FALSE(rig.store->overlapped);

        // A name not given stays in storage and comes back with the next load.
        await(rig.session.load());
        // With no names given, memory held none after the save, yet the load brings back "Old
        // Store" and "Old Co", as the save neither wrote nor removed those keys.
        EXPECT_EQ(rig.session.storeName(), c.storeName.value_or(u"Old Store"_s));
        EXPECT_EQ(rig.session.companyName(), c.companyName.value_or(u"Old Co"_s));
        EXPECT_EQ(rig.session.managerToken(), Optional(u"mgr-old"_s)) << "manager untouched";
    }
}

// In the "token only" case memory and storage part ways: the session reports no name, while "Old
// Manager" is still stored under its key.
TEST(TerminalSession, SaveManagerWritesTheNameOnlyWhenGiven)
{
    struct Case {
        const char *name;
        Optional displayName;
        QStringList calls;
        QString storedName;
    };
    const std::vector<Case> cases{
        {"with name", u"Ann"_s,
            {u"write orvane.managerToken=mgr"_s, u"write orvane.managerName=Ann"_s}, u"Ann"_s},
        {"token only", std::nullopt, {u"write orvane.managerToken=mgr"_s}, u"Old Manager"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(everyKey);
        await(rig.session.saveManager(u"mgr"_s, c.displayName));

        EXPECT_EQ(rig.session.managerToken(), Optional(u"mgr"_s));
        EXPECT_EQ(rig.session.managerName(), c.displayName);
        EXPECT_EQ(rig.store->calls, c.calls);
        EXPECT_EQ(rig.store->values().value(u"orvane.managerName"_s), c.storedName);
    }
}

TEST(TerminalSession, AnEmptyTokenIsNoSession)
{
    struct Case {
        Optional stored;
        bool present;
    };
    // Three states: key absent, key present with an empty value, and a real token. The first two
    // must give the same answer.
    for (const Case &c : {Case{std::nullopt, false}, Case{QString(), false}, Case{u"t"_s, true}}) {
        SCOPED_TRACE(c.stored.value_or(u"(absent)"_s).toStdString());
        QHash<QString, QString> stored;
        if (c.stored) {
            stored.insert(u"orvane.terminalToken"_s, *c.stored);
            // Both tokens get the same value, so one expected flag serves the terminal and the
            // manager alike.
            stored.insert(u"orvane.managerToken"_s, *c.stored);
        }
        Rig rig(stored);
        await(rig.session.load());
        EXPECT_EQ(rig.session.isActivated(), c.present);
        EXPECT_EQ(rig.session.hasManagerSession(), c.present);
    }
}

TEST(TerminalSession, ClearManagerKeepsTheTerminalAndClearRemovesEverything)
{
    Rig rig(everyKey);
    await(rig.session.load());
    // Drops the reads made by the load, leaving only the removals to compare.
    rig.store->calls.clear();

    await(rig.session.clearManager());
    EXPECT_EQ(rig.store->calls,
        QStringList({u"remove orvane.managerToken"_s, u"remove orvane.managerName"_s}));
    EXPECT_FALSE(rig.session.hasManagerSession());
    EXPECT_EQ(rig.session.managerName(), std::nullopt);
    EXPECT_TRUE(rig.session.isActivated());

    // Puts a manager back, so that the full clear has manager fields to empty in memory as well as
    // in storage.
    await(rig.session.saveManager(u"mgr-2"_s, u"Ben"_s));
    rig.store->calls.clear();
    await(rig.session.clear());
    EXPECT_EQ(rig.store->calls,
        QStringList({u"remove orvane.terminalToken"_s, u"remove orvane.tenantId"_s,
            u"remove orvane.branchId"_s, u"remove orvane.terminalId"_s,
            u"remove orvane.storeName"_s, u"remove orvane.companyName"_s,
            u"remove orvane.managerToken"_s, u"remove orvane.managerName"_s}));
    EXPECT_FALSE(rig.store->overlapped);
    EXPECT_TRUE(rig.store->values().isEmpty());
    for (const Optional &field : {rig.session.terminalToken(), rig.session.branchId(),
             rig.session.terminalId(), rig.session.storeName(), rig.session.companyName(),
             rig.session.managerToken(), rig.session.managerName()})
        EXPECT_EQ(field, std::nullopt);
}

// The second of four writes fails. The first stays stored, the branch and terminal ids are not
// tried, and memory is not rolled back: it keeps the new token.
TEST(TerminalSession, AStorageFailureStopsTheSaveAndReachesTheCaller)
{
    Rig rig;
    rig.store->failingKey = u"orvane.tenantId"_s;

    const auto outcome = settle(rig.session.save({.branchId = u"br"_s,
        .tenantId = u"ten"_s,
        .terminalId = u"term"_s,
        .terminalToken = u"tok"_s}));

    EXPECT_EQ(
        errorText(outcome.error), "Could not save \"orvane.tenantId\" in the system keychain");
    EXPECT_EQ(rig.store->calls,
        QStringList({u"write orvane.terminalToken=tok"_s, u"write orvane.tenantId=ten"_s}));
    EXPECT_EQ(rig.session.terminalToken(), Optional(u"tok"_s));
}

} // namespace
