/*
 * Collects the devices the operating system has paired and reduces them to name and id pairs for a
 * picker. On Windows a PowerShell query runs as a child process, and its JSON output is parsed,
 * stripped of repeats and sorted. The BlueZ conversion does the filtering for Linux, where the
 * D-Bus caller applies the same final sorting. Parsing may throw; the process runner catches that
 * and answers with an empty list.
 */
#include "paired_bluetooth_devices.h"

#include "utils/json.h"

#include <QCoroProcess>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Limits the wait for the started query to finish, so a hung PowerShell cannot keep the caller
// waiting for ever.
constexpr auto kQueryLimit = 30s;

// The doubled backslashes belong to PowerShell's regular expression.
const char16_t kPowerShellCommand[]
    = uR"(Get-PnpDevice -Class Bluetooth -ErrorAction SilentlyContinue | )"
      uR"(Where-Object { $_.Status -eq 'OK' -and $_.FriendlyName -and )"
      uR"(($_.InstanceId -match '^(BTHENUM\\DEV_|BTHLE\\DEV_)') } | )"
      uR"(ForEach-Object { [PSCustomObject]@{ name = $_.FriendlyName; )"
      uR"(id = $_.InstanceId } } | )"
      uR"(ConvertTo-Json -Compress)";

QString trimmedText(const Json &object, const char *key)
{
    // A missing key and a value that is not text both come back empty, which makes the parser skip
    // the entry.
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>()).trimmed();
}

QString deduplicationKey(const QString &id)
{
    // "BTHENUM\DEV_a1b2c3d4e5f6\7" and "BTHLE\DEV_A1B2C3D4E5F6\8" both give "A1B2C3D4E5F6", so a
    // device listed under both buses counts once. A BlueZ address has no "DEV_" and stays whole.
    static const QRegularExpression address(
        u"DEV_([0-9A-F]+)"_s, QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = address.match(id);
    return match.hasMatch() ? match.captured(1).toUpper() : id;
}

} // namespace

QList<PairedBluetoothDevice> parsePairedDevicesJson(const QString &output)
{
    const QString text = output.trimmed();
    // Empty text is not valid JSON and would make the parser throw, though here it just means that
    // nothing was found.
    if (text.isEmpty() || text == u"null"_s)
        return {};
    Json parsed = parseJson(toStd(text));
    // One device comes as a bare object, not as a list of one.
    if (parsed.is_object())
        parsed = Json::array({std::move(parsed)});
    QList<PairedBluetoothDevice> devices;
    if (!parsed.is_array())
        return devices;
    for (const Json &entry : parsed) {
        if (!entry.is_object())
            continue;
        PairedBluetoothDevice device{trimmedText(entry, "name"), trimmedText(entry, "id")};
        if (!device.name.isEmpty() && !device.id.isEmpty())
            devices.append(std::move(device));
    }
    return devices;
}

QList<PairedBluetoothDevice> uniqueSortedPairedDevices(const QList<PairedBluetoothDevice> &devices)
{
    QList<PairedBluetoothDevice> unique;
    QSet<QString> seen;
    // The first entry of an address wins, so the input order decides which name survives.
    for (const PairedBluetoothDevice &device : devices) {
        const QString key = deduplicationKey(device.id);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        unique.append(device);
    }
    // Stable, so devices whose names differ only by case keep their input order.
    std::stable_sort(unique.begin(), unique.end(),
        [](const PairedBluetoothDevice &a, const PairedBluetoothDevice &b) {
            return a.name.toLower() < b.name.toLower();
        });
    return unique;
}

QStringList pairedDevicesPowerShellArguments()
{
    // The command text must come last: PowerShell takes everything after -Command as part of it.
    return {u"-NoProfile"_s, u"-ExecutionPolicy"_s, u"Bypass"_s, u"-Command"_s,
        QString::fromUtf16(kPowerShellCommand)};
}

QCoro::Task<QList<PairedBluetoothDevice>> pairedDevicesFromProcess(
    QString program, QStringList arguments)
{
    try {
        // A missing program never signals that it started; find it first.
        if (QStandardPaths::findExecutable(program).isEmpty())
            co_return {};
        QProcess process;
        if (!co_await qCoro(process).start(program, arguments)
            || !co_await qCoro(process).waitForFinished(kQueryLimit)) {
            // Reached when the start fails or the time runs out; the wait lets the killed process
            // end before the QProcess is destroyed.
            process.kill();
            process.waitForFinished();
            co_return {};
        }
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            co_return {};
        // The console's code page, so a name with accents still reads as valid text.
        co_return uniqueSortedPairedDevices(
            parsePairedDevicesJson(QString::fromLocal8Bit(process.readAllStandardOutput())));
    } catch (...) {
        // Also catches the parse error for output that is not JSON.
        co_return {};
    }
}

QList<PairedBluetoothDevice> pairedDevicesFromBlueZ(const BlueZObjects &objects)
{
    QList<PairedBluetoothDevice> devices;
    for (const QMap<QString, QVariantMap> &interfaces : objects) {
        // Adapters and other objects lack this interface and are passed over; a missing "Paired"
        // property reads as false.
        const auto device = interfaces.find(u"org.bluez.Device1"_s);
        if (device == interfaces.end() || !device->value(u"Paired"_s).toBool())
            continue;
        QString name = device->value(u"Alias"_s).toString().trimmed();
        if (name.isEmpty())
            name = device->value(u"Name"_s).toString().trimmed();
        const QString address = device->value(u"Address"_s).toString().trimmed();
        if (!name.isEmpty() && !address.isEmpty())
            devices.append({name, address});
    }
    return devices;
}

#if defined(Q_OS_WIN)
QCoro::Task<QList<PairedBluetoothDevice>> listPairedBluetoothDevices()
{
    co_return co_await pairedDevicesFromProcess(
        u"powershell.exe"_s, pairedDevicesPowerShellArguments());
}
#elif !defined(Q_OS_LINUX)
// No paired-device query on this platform: BLE scanning alone finds printers.
QCoro::Task<QList<PairedBluetoothDevice>> listPairedBluetoothDevices()
{
    co_return {};
}
#endif
