// Linux: the devices BlueZ reports as paired, asked over the system bus. No bus or no BlueZ
// gives an empty list, as on a machine without Bluetooth.

#include "paired_bluetooth_devices.h"

#include <QCoroDBusPendingCall>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>

using namespace Qt::StringLiterals;

namespace {

constexpr int kReplyLimitMs = 5000;

using ManagedObjects = QMap<QDBusObjectPath, QMap<QString, QVariantMap>>;

} // namespace

QCoro::Task<QList<PairedBluetoothDevice>> listPairedBluetoothDevices()
{
    try {
        const QDBusConnection bus = QDBusConnection::systemBus();
        if (!bus.isConnected())
            co_return {};
        const QDBusMessage call = QDBusMessage::createMethodCall(u"org.bluez"_s, u"/"_s,
            u"org.freedesktop.DBus.ObjectManager"_s, u"GetManagedObjects"_s);
        const QDBusMessage reply = co_await bus.asyncCall(call, kReplyLimitMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            co_return {};
        const auto managed = qdbus_cast<ManagedObjects>(reply.arguments().constFirst());
        BlueZObjects objects;
        for (auto it = managed.cbegin(); it != managed.cend(); ++it)
            objects.insert(it.key().path(), it.value());
        co_return uniqueSortedPairedDevices(pairedDevicesFromBlueZ(objects));
    } catch (...) {
        co_return {};
    }
}
