// The paired-device list: PowerShell's JSON in its shapes, de-duplication by Bluetooth address,
// sorting, the query process, and BlueZ's objects.

#include "services/paired_bluetooth_devices.h"
#include "settle.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#ifdef Q_OS_LINUX
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#endif
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// GoogleTest finds this by argument-dependent lookup, so it has to stay outside the anonymous
// namespace, beside the type it prints.
void PrintTo(const PairedBluetoothDevice &device, std::ostream *out)
{
    *out << "{" << device.name.toStdString() << ", " << device.id.toStdString() << "}";
}

namespace {

using Devices = QList<PairedBluetoothDevice>;

TEST(PairedBluetoothDevicesTest, ReadsEveryShapeOfTheQueryOutput)
{
    struct Case {
        const char *output;
        Devices devices;
    };
    const Case cases[] = {
        {"", {}},
        {"  null \r\n", {}},
        {"[]", {}},
        // One device comes as a bare object.
        {R"({"name":"MPT-II","id":"BTHENUM\\DEV_001122AABBCC\\7&1"})",
            {{u"MPT-II"_s, u"BTHENUM\\DEV_001122AABBCC\\7&1"_s}}},
        {R"([{"name":" BT-58 ","id":" BTHLE\\DEV_A1B2C3D4E5F6\\x "},
            {"name":"  ","id":"BTHLE\\DEV_1"},{"name":"No id"},{"id":"BTHLE\\DEV_2"},
            {"name":5,"id":"BTHLE\\DEV_3"},"text",7])",
            {{u"BT-58"_s, u"BTHLE\\DEV_A1B2C3D4E5F6\\x"_s}}},
    };
    // Names and ids come back trimmed. In the last case a blank name, a missing id, a missing
    // name, a number as name and two elements that are not objects are each skipped without
    // spoiling the list, so one device of seven elements is left.
    for (const Case &c : cases)
        EXPECT_EQ(parsePairedDevicesJson(QString::fromUtf8(c.output)), c.devices) << c.output;
}

TEST(PairedBluetoothDevicesTest, OutputThatIsNotJsonIsAnError)
{
    // The parser itself throws on such text; the process query further down turns the same kind of
    // output into an empty list.
    EXPECT_ANY_THROW(parsePairedDevicesJson(u"Get-PnpDevice : not recognized"_s));
}

TEST(PairedBluetoothDevicesTest, KeepsTheFirstOfEachAddressAndSortsByNameIgnoringCase)
{
    const Devices devices{
        {u"zeta"_s, u"BTHENUM\\DEV_001122AABBCC\\x"_s},
        {u"zeta again"_s, u"BTHLE\\DEV_001122aabbcc\\y"_s}, // the same address, other case
        {u"Alpha"_s, u"SWD\\PRINTER\\1"_s}, // no address: the id itself is the key
        {u"Alpha copy"_s, u"SWD\\PRINTER\\1"_s},
        {u"beta"_s, u"dev_0A0B"_s},
    };
    // The key is the address after DEV_ compared without case, so 001122AABBCC and 001122aabbcc
    // are one device even under different prefixes, and the entry met first keeps its name and id.
    EXPECT_EQ(uniqueSortedPairedDevices(devices),
        (Devices{{u"Alpha"_s, u"SWD\\PRINTER\\1"_s}, {u"beta"_s, u"dev_0A0B"_s},
            {u"zeta"_s, u"BTHENUM\\DEV_001122AABBCC\\x"_s}}));
}

TEST(PairedBluetoothDevicesTest, ThePowerShellQueryIsTheExactCommandWithoutAShell)
{
    // The whole script is a single argument handed to the process, so no shell quoting applies.
    // Inside it the pattern after -match is a regular expression, where the two backslashes stand
    // for one literal backslash of the instance id.
    EXPECT_EQ(pairedDevicesPowerShellArguments(),
        (QStringList{u"-NoProfile"_s, u"-ExecutionPolicy"_s, u"Bypass"_s, u"-Command"_s,
            // Spelled with escapes here: each doubled backslash is two characters of the text.
            u"Get-PnpDevice -Class Bluetooth -ErrorAction SilentlyContinue | Where-Object { "
            u"$_.Status -eq 'OK' -and $_.FriendlyName -and ($_.InstanceId -match "
            u"'^(BTHENUM\\\\DEV_|BTHLE\\\\DEV_)') } | ForEach-Object { [PSCustomObject]@{ "
            u"name = $_.FriendlyName; id = $_.InstanceId } } | ConvertTo-Json -Compress"_s}));
}

TEST(PairedBluetoothDevicesTest, TheQueryProcessGivesItsDevicesOrNothing)
{
    if (QStandardPaths::findExecutable(u"/bin/sh"_s).isEmpty())
        GTEST_SKIP() << "a POSIX shell stands in for PowerShell here";
    // Listed out of order, so the first case also shows that the process query sorts what it
    // parsed.
    const QString list
        = uR"([{"name":"zeta","id":"BTHLE\\DEV_02"},{"name":"Alpha","id":"BTHLE\\DEV_01"}])"_s;
    struct Case {
        QString program;
        QString script;
        Devices devices;
    };
    // The script passes the JSON as an argument to printf '%s', which leaves its backslashes
    // alone. The failures all end in an empty list: a non-zero exit discards even well-formed
    // output, and so do text that is not JSON and a program that cannot be started.
    const Case cases[] = {
        {u"/bin/sh"_s, u"printf '%s' '"_s + list + u"'"_s,
            {{u"Alpha"_s, u"BTHLE\\DEV_01"_s}, {u"zeta"_s, u"BTHLE\\DEV_02"_s}}},
        {u"/bin/sh"_s, u"printf '%s' '"_s + list + u"'; exit 1"_s, {}},
        {u"/bin/sh"_s, u"echo 'not recognized as a cmdlet'"_s, {}},
        {u"/nonexistent/powershell.exe"_s, QString(), {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(await(pairedDevicesFromProcess(c.program, {u"-c"_s, c.script})), c.devices)
            << c.script.toStdString();
    }
}

TEST(PairedBluetoothDevicesTest, BlueZPairedDevicesByAliasAndAddress)
{
    // Adds a second interface beside Device1, as real BlueZ objects carry several, so the reader
    // has to pick the right one by name.
    const auto device = [](QVariantMap properties) {
        return QMap<QString, QVariantMap>{
            {u"org.bluez.Device1"_s, properties}, {u"org.freedesktop.DBus.Properties"_s, {}}};
    };
    const BlueZObjects objects{
        {u"/org/bluez"_s, {{u"org.bluez.AgentManager1"_s, {}}}},
        {u"/org/bluez/hci0"_s, {{u"org.bluez.Adapter1"_s, {{u"Powered"_s, true}}}}},
        {u"/org/bluez/hci0/dev_00_11_22_AA_BB_CC"_s,
            device({{u"Address"_s, u"00:11:22:AA:BB:CC"_s}, {u"Alias"_s, u" Counter printer "_s},
                {u"Name"_s, u"MPT-II"_s}, {u"Paired"_s, true}})},
        {u"/org/bluez/hci0/dev_00_11_22_AA_BB_DD"_s,
            device({{u"Address"_s, u"00:11:22:AA:BB:DD"_s}, {u"Name"_s, u"BT-58"_s},
                {u"Paired"_s, true}})},
        {u"/org/bluez/hci0/dev_00_11_22_AA_BB_EE"_s,
            device({{u"Address"_s, u"00:11:22:AA:BB:EE"_s}, {u"Alias"_s, u"Nearby phone"_s},
                {u"Paired"_s, false}})},
        {u"/org/bluez/hci0/dev_00_11_22_AA_BB_FF"_s,
            device({{u"Address"_s, u"00:11:22:AA:BB:FF"_s}, {u"Paired"_s, true}})},
    };
    // The alias wins over the name and is trimmed; the name serves when there is no alias. The
    // unpaired phone and the paired device with neither text are left out. The result follows the
    // object paths and is not sorted by name, or BT-58 would come first.
    EXPECT_EQ(pairedDevicesFromBlueZ(objects),
        (Devices{
            {u"Counter printer"_s, u"00:11:22:AA:BB:CC"_s}, {u"BT-58"_s, u"00:11:22:AA:BB:DD"_s}}));
}

#ifdef Q_OS_LINUX
using ManagedObjects = QMap<QDBusObjectPath, QMap<QString, QVariantMap>>;

// BlueZ on a private bus: answers GetManagedObjects with two devices, one of them paired.
class FakeBlueZ : public QDBusVirtualObject
{
public:
    QString introspect(const QString &) const override { return {}; }

    // Returning false tells Qt the message was not handled. The reply to GetManagedObjects can
    // only be marshalled once its nested map types are registered, which the test does before it
    // puts this object on the bus.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.member() != u"GetManagedObjects"_s)
            return false;
        const ManagedObjects objects{
            {QDBusObjectPath(u"/org/bluez/hci0"_s), {{u"org.bluez.Adapter1"_s, {}}}},
            {QDBusObjectPath(u"/org/bluez/hci0/dev_00_11_22_AA_BB_CC"_s),
                {{u"org.bluez.Device1"_s,
                    {{u"Address"_s, u"00:11:22:AA:BB:CC"_s}, {u"Alias"_s, u"MPT-II"_s},
                        {u"Paired"_s, true}}}}},
            {QDBusObjectPath(u"/org/bluez/hci0/dev_00_11_22_AA_BB_DD"_s),
                {{u"org.bluez.Device1"_s,
                    {{u"Address"_s, u"00:11:22:AA:BB:DD"_s}, {u"Alias"_s, u"Phone"_s},
                        {u"Paired"_s, false}}}}},
        };
        return connection.send(message.createReply(QVariant::fromValue(objects)));
    }
};

// The process's system bus is a private one from here on.
TEST(PairedBluetoothDevicesTest, BlueZIsAskedOverTheSystemBusAndItsAbsenceMeansNone)
{
    if (QStandardPaths::findExecutable(u"dbus-daemon"_s).isEmpty())
        GTEST_SKIP() << "dbus-daemon (see scripts/setup) is needed for a private bus";
    QTemporaryDir folder;
    QProcess daemon;
    daemon.start(u"dbus-daemon"_s,
        {u"--session"_s, u"--nofork"_s, u"--print-address"_s,
            u"--address=unix:path="_s + folder.filePath(u"bus"_s)});
    // The daemon prints its address once it listens, so waiting for that line both yields the
    // address and shows that the bus can be used.
    ASSERT_TRUE(daemon.waitForReadyRead(5000)) << daemon.readAllStandardError().toStdString();
    const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
    // Must happen before the first use of the system bus in this process: the variable is read
    // when the connection is made, and Qt keeps that connection for later calls.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address.toUtf8());

    EXPECT_EQ(await(listPairedBluetoothDevices()), Devices{}); // no BlueZ on the bus

    // Both levels are registered, the inner map first, because marshalling the outer one needs the
    // D-Bus signature of the maps it contains.
    qDBusRegisterMetaType<QMap<QString, QVariantMap>>();
    qDBusRegisterMetaType<ManagedObjects>();
    // Declared outside the block so that it outlives the connection it is registered on.
    FakeBlueZ bluez;
    {
        // A named connection of its own, so the call goes through the daemon from one connection
        // to another, as it would with the real service.
        QDBusConnection service = QDBusConnection::connectToBus(address, u"fake-bluez"_s);
        ASSERT_TRUE(service.registerService(u"org.bluez"_s));
        ASSERT_TRUE(service.registerVirtualObject(u"/"_s, &bluez));

        EXPECT_EQ(
            await(listPairedBluetoothDevices()), (Devices{{u"MPT-II"_s, u"00:11:22:AA:BB:CC"_s}}));
    }
    // The block above has dropped its handle by now; the connection closes only when no
    // QDBusConnection object still refers to it. The daemon is stopped after that.
    QDBusConnection::disconnectFromBus(u"fake-bluez"_s);
    daemon.terminate();
    daemon.waitForFinished();
}

#endif

} // namespace
