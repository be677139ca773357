/*
 * Keeps the terminal's settings in a QSettings store and translates between stored values and
 * typed fields. Reading checks the values that have a rule one by one, so a damaged entry costs
 * that setting alone and falls back to its default with a log line. The store object opens its
 * QSettings on first use, after filtering the file, and holds the current settings and theme in
 * memory. Loading and saving both go through flush(), which turns a storage error into an
 * exception, and changed() is emitted after that has succeeded. Call load() to bring the stored
 * values into memory.
 */
#include "pos_settings.h"

#include "utils/storage_failure.h"
#include "utils/whole_file.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QSettings>

#include <algorithm>
#include <limits>
#include <string>

using namespace Qt::StringLiterals;

QString label(ReceiptPaperWidth width)
{
    // Whatever is not 58 mm is labelled as 80 mm, matching millimetres() and the conversion back.
    return width == ReceiptPaperWidth::mm58 ? u"58 mm (narrow)"_s : u"80 mm (standard)"_s;
}

int millimetres(ReceiptPaperWidth width)
{
    return width == ReceiptPaperWidth::mm58 ? 58 : 80;
}

ReceiptPaperWidth receiptPaperWidthFromMillimetres(qint64 millimetres)
{
    // Any other number becomes 80 mm without complaint, so readTerminalSettings() tests for 58 or
    // 80 before calling this.
    return millimetres == 58 ? ReceiptPaperWidth::mm58 : ReceiptPaperWidth::mm80;
}

QString storedName(CashDrawerPin pin)
{
    // These names are what the settings file holds. Changing one makes values already stored
    // unreadable, and they then fall back to the default.
    return pin == CashDrawerPin::pin5 ? u"pin5"_s : u"pin2"_s;
}

CashDrawerPin parseCashDrawerPin(const QString &name)
{
    // An unknown name quietly becomes pin2. readChoice() detects that by turning the result back
    // into its name and comparing.
    return name == storedName(CashDrawerPin::pin5) ? CashDrawerPin::pin5 : CashDrawerPin::pin2;
}

QString storedName(SerialFlowControl flowControl)
{
    return flowControl == SerialFlowControl::hardware ? u"hardware"_s : u"none"_s;
}

QString label(SerialFlowControl flowControl)
{
    return flowControl == SerialFlowControl::hardware ? u"Hardware (RTS/CTS)"_s : u"None"_s;
}

SerialFlowControl parseSerialFlowControl(const QString &name)
{
    // Matching is exact and case-sensitive: "Hardware" gives none, just as an unknown word does.
    return name == storedName(SerialFlowControl::hardware) ? SerialFlowControl::hardware
                                                           : SerialFlowControl::none;
}

QString storedName(PrinterCharacterSet set)
{
    // There is no default branch, so a compiler can warn when a new character set lacks a name.
    // Control must not get past the switch, because Q_UNREACHABLE() makes that undefined
    // behaviour.
    switch (set) {
    case PrinterCharacterSet::utf8:
        return u"utf8"_s;
    case PrinterCharacterSet::cp437:
        return u"cp437"_s;
    case PrinterCharacterSet::cp858:
        return u"cp858"_s;
    case PrinterCharacterSet::cp1252:
        return u"cp1252"_s;
    }
    Q_UNREACHABLE();
}

QString label(PrinterCharacterSet set)
{
    // These texts are for display; the file holds storedName() instead, so the wording here can
    // change without affecting saved settings.
    switch (set) {
    case PrinterCharacterSet::utf8:
        return u"UTF-8"_s;
    case PrinterCharacterSet::cp437:
        return u"CP437 (US)"_s;
    case PrinterCharacterSet::cp858:
        return u"CP858 (Western Europe, euro)"_s;
    case PrinterCharacterSet::cp1252:
        return u"CP1252 (Windows Latin)"_s;
    }
    Q_UNREACHABLE();
}

PrinterCharacterSet parsePrinterCharacterSet(const QString &name)
{
    // UTF-8 is left out of the loop because it is the answer for everything that matches nothing.
    // A new character set must be added to this list, or its stored name would read back as UTF-8.
    for (const PrinterCharacterSet set :
        {PrinterCharacterSet::cp437, PrinterCharacterSet::cp858, PrinterCharacterSet::cp1252}) {
        if (storedName(set) == name)
            return set;
    }
    return PrinterCharacterSet::utf8;
}

QString storedName(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::system:
        return u"system"_s;
    case ThemeMode::light:
        return u"light"_s;
    case ThemeMode::dark:
        return u"dark"_s;
    }
    Q_UNREACHABLE();
}

ThemeMode parseThemeMode(const QString &name)
{
    // Compares against storedName() rather than repeating the texts, so writing and reading cannot
    // drift apart.
    for (const ThemeMode mode : {ThemeMode::system, ThemeMode::light, ThemeMode::dark}) {
        if (storedName(mode) == name)
            return mode;
    }
    // The same fallback as in readThemeMode(), so an unknown name and a missing one both end in
    // the dark theme.
    return ThemeMode::dark;
}

PosTerminalSettings PosTerminalSettings::copyWith(const PosTerminalSettingsChanges &changes) const
{
    // Starting from a full copy carries over the fields that the lines below do not touch: the
    // till variance threshold, the low-disk warning, the scan key gap and the windowed flag.
    PosTerminalSettings next = *this;
    // An empty optional means "leave as it is". A present but empty text is a real change, so a
    // header can be cleared by passing an empty string. The number of copies is not limited here;
    // update() does that.
    next.autoPrintReceipts = changes.autoPrintReceipts.value_or(autoPrintReceipts);
    next.printerType = changes.printerType.value_or(printerType);
    next.paperWidth = changes.paperWidth.value_or(paperWidth);
    next.copies = changes.copies.value_or(copies);
    next.receiptHeader = changes.receiptHeader.value_or(receiptHeader);
    next.networkHost = changes.networkHost.value_or(networkHost);
    next.networkPort = changes.networkPort.value_or(networkPort);
    next.serialPort = changes.serialPort.value_or(serialPort);
    next.serialBaudRate = changes.serialBaudRate.value_or(serialBaudRate);
    next.serialFlowControl = changes.serialFlowControl.value_or(serialFlowControl);
    next.bluetoothAddress = changes.bluetoothAddress.value_or(bluetoothAddress);
    next.bluetoothDeviceName = changes.bluetoothDeviceName.value_or(bluetoothDeviceName);
    next.windowsPrinterName = changes.windowsPrinterName.value_or(windowsPrinterName);
    next.fileOutputDirectory = changes.fileOutputDirectory.value_or(fileOutputDirectory);
    next.openCashDrawer = changes.openCashDrawer.value_or(openCashDrawer);
    next.cashDrawerPin = changes.cashDrawerPin.value_or(cashDrawerPin);
    next.characterSet = changes.characterSet.value_or(characterSet);
    next.customerDisplayScreen = changes.customerDisplayScreen.value_or(customerDisplayScreen);
    return next;
}

namespace {

namespace Key {
// These keys are the storage format: a renamed key no longer finds the value saved under the old
// one. QSettings groups keys by slashes, not dots, so they all sit side by side in one group.
constexpr QLatin1StringView autoPrintReceipts{"pos.auto_print_receipts"};
constexpr QLatin1StringView printerType{"pos.printer_type"};
constexpr QLatin1StringView paperWidth{"pos.paper_width_mm"};
constexpr QLatin1StringView copies{"pos.receipt_copies"};
constexpr QLatin1StringView receiptHeader{"pos.receipt_header"};
constexpr QLatin1StringView networkHost{"pos.network_host"};
constexpr QLatin1StringView networkPort{"pos.network_port"};
constexpr QLatin1StringView serialPort{"pos.serial_port"};
constexpr QLatin1StringView serialBaudRate{"pos.serial_baud"};
constexpr QLatin1StringView serialFlowControl{"pos.serial_flow_control"};
constexpr QLatin1StringView bluetoothAddress{"pos.bluetooth_address"};
constexpr QLatin1StringView bluetoothDeviceName{"pos.bluetooth_device_name"};
constexpr QLatin1StringView windowsPrinterName{"pos.windows_printer_name"};
constexpr QLatin1StringView fileOutputDirectory{"pos.file_output_directory"};
constexpr QLatin1StringView openCashDrawer{"pos.open_cash_drawer"};
constexpr QLatin1StringView cashDrawerPin{"pos.cash_drawer_pin"};
constexpr QLatin1StringView characterSet{"pos.printer_character_set"};
constexpr QLatin1StringView customerDisplayScreen{"pos.customer_display_screen"};
constexpr QLatin1StringView tillVarianceThreshold{"pos.till_variance_threshold_minor"};
constexpr QLatin1StringView lowDiskWarning{"pos.low_disk_warning_mb"};
constexpr QLatin1StringView scanKeyGap{"pos.scan_key_gap_ms"};
constexpr QLatin1StringView windowed{"pos.windowed"};
constexpr QLatin1StringView themeMode{"pos.theme_mode"};
} // namespace Key

Q_LOGGING_CATEGORY(lcSettings, "orvane.settings")

constexpr int minCopies = 1;
// The warning in readCopies() spells out "from 1 to 3", so its text has to change together with
// these limits.
constexpr int maxCopies = 3;

// Text formats (INI) hand every value back as text, the registry keeps its type; a value that
// reads as neither is treated as never written.

std::optional<bool> readBool(const QSettings &storage, QAnyStringView key)
{
    const QVariant value = storage.value(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // Text is compared exactly because QVariant::toBool() would accept nearly anything: "no" would
    // count as true. Here "no", "1" and "True" are all invalid.
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (text == "true"_L1)
            return true;
        if (text == "false"_L1)
            return false;
    }
    return std::nullopt;
}

std::optional<qint64> readInteger(const QSettings &storage, QAnyStringView key)
{
    const QVariant value = storage.value(key);
    // A boolean is refused first, since QVariant would otherwise convert true to the number 1.
    if (!value.isValid() || value.typeId() == QMetaType::Bool)
        return std::nullopt;
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    // Text that is not a whole number, such as "12x" or an empty string, clears ok and gives no
    // value rather than 0.
    return ok ? std::optional(number) : std::nullopt;
}

std::optional<qint64> readIntegerWithin(
    const QSettings &storage, QAnyStringView key, qint64 lowest, qint64 highest)
{
    const std::optional<qint64> number = readInteger(storage, key);
    // Both limits are included: with 1 to 65535, the port 65535 is accepted while 0 and 65536 give
    // no value.
    return number && *number >= lowest && *number <= highest ? number : std::nullopt;
}

std::optional<QString> readText(const QSettings &storage, QAnyStringView key)
{
    QVariant value = storage.value(key);
    // An invalid QVariant means the key is absent. Numbers and booleans pass, because they convert
    // to text.
    if (!value.isValid() || !value.convert(QMetaType::fromType<QString>()))
        return std::nullopt;
    return value.toString();
}

QString readText(const QSettings &storage, QAnyStringView key, const QString &fallback)
{
    // Used for settings without a rule of their own: the default stands in for an absent value,
    // and nothing is logged.
    return readText(storage, key).value_or(fallback);
}

// A choice stored by its exact name; a name no value has is none.
template <typename Enum>
std::optional<Enum> readChoice(
    const QSettings &storage, QAnyStringView key, Enum (*parse)(const QString &))
{
    const std::optional<QString> name = readText(storage, key);
    if (!name)
        return std::nullopt;
    const Enum value = parse(*name);
    // The parsers replace unknown names with a default, so the round trip exposes them: "pin7"
    // parses to pin2, whose name "pin2" differs from "pin7", and the result is none. A stored
    // "pin2" comes back equal and is kept.
    return storedName(value) == *name ? std::optional(value) : std::nullopt;
}

std::optional<QString> readHost(const QSettings &storage, QAnyStringView key)
{
    const std::optional<QString> host = readText(storage, key);
    if (!host)
        return std::nullopt;
    // Refuses a host that contains a tab, a line break or another control character. An empty host
    // passes, as there is nothing in it to refuse.
    const bool controls = std::any_of(
        host->begin(), host->end(), [](QChar c) { return c.category() == QChar::Other_Control; });
    return controls ? std::nullopt : host;
}

// The value read when it keeps its rule; otherwise the fallback, and a line in the log when the
// file does hold something there (never its text: a damaged file may hold anything).
template <typename T>
T checked(const QSettings &storage, QLatin1StringView key, std::optional<T> valid, T fallback,
    const char *rule)
{
    if (valid)
        return *valid;
    // Tells a bad value from an absent one: a first start without stored settings falls back
    // silently, while a value that breaks its rule is logged under its key.
    if (storage.contains(key))
        qCWarning(lcSettings).noquote()
            << u"The settings file's %1 is not %2; the default is used."_s.arg(
                   key, QLatin1StringView(rule));
    return fallback;
}

int clampCopies(qint64 copies)
{
    // Clamps in 64 bits before narrowing to int. A stored 4294967297 therefore becomes 3; narrowed
    // first, it would typically wrap to 1.
    return int(std::clamp<qint64>(copies, minCopies, maxCopies));
}

// Held to 1–3 rather than refused, as a save holds them.
int readCopies(const QSettings &storage)
{
    const std::optional<qint64> copies = readInteger(storage, Key::copies);
    // No number at all, so there is nothing to clamp: checked() is given an empty value and
    // returns 1, logging only if the key exists.
    if (!copies)
        return checked<int>(storage, Key::copies, std::nullopt, minCopies, "a number of copies");
    // A number outside the limits is moved to the nearest one: 7 is logged and read as 3, and 0 is
    // logged and read as 1.
    if (clampCopies(*copies) != *copies)
        qCWarning(lcSettings).noquote()
            << u"The settings file's %1 is not from 1 to 3; %2 is used."_s.arg(
                   Key::copies, QString::number(clampCopies(*copies)));
    return clampCopies(*copies);
}

} // namespace

PosTerminalSettings readTerminalSettings(const QSettings &stored)
{
    // A default-constructed object supplies the fallbacks, so the defaults are defined once, with
    // the type itself.
    const PosTerminalSettings defaults;
    // Read as a plain number so that 72 can be reported as invalid; the conversion to the enum
    // would turn it into 80 mm unnoticed.
    const std::optional<qint64> paperWidth = readInteger(stored, Key::paperWidth);
    const std::optional<qint64> baudRate = readInteger(stored, Key::serialBaudRate);
    // The field is itself optional, so below the number is wrapped in a second optional. The outer
    // one says whether the stored value was valid, and the inner one is the value. Without the
    // wrapping, checked() could not return the right type.
    const std::optional<qint64> lowDiskWarning
        = readIntegerWithin(stored, Key::lowDiskWarning, 0, kMaxLowDiskWarningMb);
    // Only a speed from the offered list counts; any other number, even a plausible one, falls
    // back to the default.
    const bool knownBaudRate = baudRate
        && std::find(kSerialBaudRates.begin(), kSerialBaudRates.end(), *baudRate)
            != kSerialBaudRates.end();
    // Designated initialisers must follow the order in which the fields are declared, so a new
    // setting has to be placed here at its position in the struct.
    return PosTerminalSettings{
        .autoPrintReceipts = checked(stored, Key::autoPrintReceipts,
            readBool(stored, Key::autoPrintReceipts), defaults.autoPrintReceipts, "true or false"),
        .printerType = checked(stored, Key::printerType,
            readChoice(stored, Key::printerType, parseReceiptPrinterType), defaults.printerType,
            "the name of a printer type"),
        .paperWidth = checked(stored, Key::paperWidth,
            paperWidth == 58 || paperWidth == 80
                ? std::optional(receiptPaperWidthFromMillimetres(*paperWidth))
                : std::nullopt,
            defaults.paperWidth, "58 or 80"),
        .copies = readCopies(stored),
        .receiptHeader = readText(stored, Key::receiptHeader, defaults.receiptHeader),
        .networkHost = checked(stored, Key::networkHost, readHost(stored, Key::networkHost),
            defaults.networkHost, "a host name without control characters"),
        .networkPort = int(
            checked(stored, Key::networkPort, readIntegerWithin(stored, Key::networkPort, 1, 65535),
                qint64(defaults.networkPort), "a port from 1 to 65535")),
        .serialPort = readText(stored, Key::serialPort, defaults.serialPort),
        .serialBaudRate
        = int(checked(stored, Key::serialBaudRate, knownBaudRate ? baudRate : std::nullopt,
            qint64(defaults.serialBaudRate), "a serial speed the terminal offers")),
        .serialFlowControl = checked(stored, Key::serialFlowControl,
            readChoice(stored, Key::serialFlowControl, parseSerialFlowControl),
            defaults.serialFlowControl, "none or hardware"),
        .bluetoothAddress = readText(stored, Key::bluetoothAddress, defaults.bluetoothAddress),
        .bluetoothDeviceName
        = readText(stored, Key::bluetoothDeviceName, defaults.bluetoothDeviceName),
        .windowsPrinterName
        = readText(stored, Key::windowsPrinterName, defaults.windowsPrinterName),
        .fileOutputDirectory
        = readText(stored, Key::fileOutputDirectory, defaults.fileOutputDirectory),
        .openCashDrawer = checked(stored, Key::openCashDrawer,
            readBool(stored, Key::openCashDrawer), defaults.openCashDrawer, "true or false"),
        .cashDrawerPin = checked(stored, Key::cashDrawerPin,
            readChoice(stored, Key::cashDrawerPin, parseCashDrawerPin), defaults.cashDrawerPin,
            "the name of a drawer pin"),
        .characterSet = checked(stored, Key::characterSet,
            readChoice(stored, Key::characterSet, parsePrinterCharacterSet), defaults.characterSet,
            "the name of a character set"),
        .customerDisplayScreen = readText(stored, Key::customerDisplayScreen, {}),
        .tillVarianceThresholdMinor = checked(stored, Key::tillVarianceThreshold,
            readIntegerWithin(
                stored, Key::tillVarianceThreshold, 0, kMaxTillVarianceThresholdMinor),
            defaults.tillVarianceThresholdMinor, "an amount from 0 to 100000 minor units"),
        .lowDiskWarningMb = checked(stored, Key::lowDiskWarning,
            lowDiskWarning ? std::optional<std::optional<qint64>>(lowDiskWarning) : std::nullopt,
            defaults.lowDiskWarningMb, "a number of megabytes from 0 to 1073741824"),
        .scanKeyGapMs = int(checked(stored, Key::scanKeyGap,
            readIntegerWithin(stored, Key::scanKeyGap, kMinScanKeyGapMs, kMaxScanKeyGapMs),
            qint64(defaults.scanKeyGapMs), "a number of milliseconds from 5 to 100")),
        .windowed = checked(stored, Key::windowed, readBool(stored, Key::windowed),
            defaults.windowed, "true or false"),
    };
}

ThemeMode readThemeMode(const QSettings &stored)
{
    // The theme is read apart from the terminal settings, because the store keeps and saves it
    // separately.
    return checked(stored, Key::themeMode, readChoice(stored, Key::themeMode, parseThemeMode),
        ThemeMode::dark, "the name of a theme");
}

namespace {

// "@@" is an escaped text that starts with "@"; "@ByteArray(" holds text too.
bool isSerializedValue(const QByteArray &line)
{
    // Section headers such as "[General]" and blank lines have no equals sign and are kept.
    const qsizetype equals = line.indexOf('=');
    if (equals < 0)
        return false;
    // Trimming removes spaces and a carriage return around the value, and a leading quote is
    // skipped next. Both key=@Variant(…) and key="@Variant(…)" are therefore recognised, while
    // key=@@shop is ordinary text and stays.
    QByteArrayView value = QByteArrayView(line).sliced(equals + 1).trimmed();
    if (value.startsWith('"'))
        value = value.sliced(1);
    return value.startsWith('@') && !value.startsWith("@@") && !value.startsWith("@ByteArray(");
}

} // namespace

void dropSerializedValues(const QString &path)
{
    QFile file(path);
    // A missing file needs no filtering. Where QSettings uses the Windows registry, its file name
    // is a registry path, which does not open as a file either.
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray stored = file.readAll();
    // Closed before the replacement below, since Windows may refuse to replace a file that is
    // still open.
    file.close();
    QByteArray kept;
    bool dropped = false;
    // Works on raw bytes, so the lines that are kept are copied unchanged. "a\nb\n" splits into
    // "a", "b" and an empty piece, the loop builds "a\nb\n\n", and the chop below restores
    // "a\nb\n".
    for (const QByteArray &line : stored.split('\n')) {
        if (isSerializedValue(line)) {
            dropped = true;
            continue;
        }
        kept += line;
        kept += '\n';
    }
    // Leaves the file untouched in the usual case where nothing was removed.
    if (!dropped)
        return;
    kept.chop(1); // the line break after the last line, which split() gave back
    // QSaveFile writes to a temporary file and replaces the original on commit, so an interrupted
    // write does not leave half a settings file.
    QSaveFile cleaned(path);
    if (cleaned.open(QIODevice::WriteOnly))
        writeAndCommit(cleaned, kept);
}

PosSettingsStore::PosSettingsStore(QObject *parent)
    : QObject(parent)
{
}

PosSettingsStore::~PosSettingsStore() = default;

QSettings &PosSettingsStore::storage()
{
    // The file is filtered before the lasting handle is created, so that handle works from the
    // filtered content. After flush() has dropped a failed handle, the next call filters and opens
    // again.
    if (!m_storage) {
        dropSerializedValues(QSettings().fileName());
        m_storage = std::make_unique<QSettings>();
    }
    return *m_storage;
}

// Qt records storage errors instead of throwing; turn them into a failure the caller must see.
void PosSettingsStore::flush()
{
    QSettings &settings = storage();
    // Writes pending changes and also takes in what other processes have changed in the meantime.
    settings.sync();
    const QSettings::Status status = settings.status();
    if (status == QSettings::NoError)
        return;
    // Copied now because the reset below destroys the object that settings refers to; it must not
    // be used after that.
    const QString fileName = settings.fileName();
    const QString message = status == QSettings::FormatError
        ? u"The terminal settings file %1 is damaged."_s
        : u"The terminal settings file %1 cannot be read or written."_s;
    // A QSettings reports its first error for ever; a fresh handle lets the next save succeed
    // once the storage is usable again.
    m_storage.reset();
    // A file the disk had no room for is reported as the full disk it is.
    if (status == QSettings::AccessError)
        throwIfDiskFull(fileName);
    throw SettingsStorageError(message.arg(fileName).toStdString());
}

void PosSettingsStore::load()
{
    // Syncing first picks up the file as it is now and surfaces an unreadable one.
    flush();
    m_settings = readTerminalSettings(storage());
    // Both members are filled before the signal, so a listener never sees new settings beside an
    // old theme. If flush() throws, neither is replaced.
    m_themeMode = readThemeMode(storage());
    Q_EMIT changed();
}

void PosSettingsStore::update(PosTerminalSettings settings)
{
    // Uses the same limits as reading, so a request for 0 copies is stored as 1 and one for 9 as
    // 3.
    settings.copies = clampCopies(settings.copies);
    m_settings = std::move(settings);

    const PosTerminalSettings &s = m_settings;
    QSettings &stored = storage();
    // All fields are written on each save, changed or not. A new setting needs a line here and a
    // matching one in readTerminalSettings(), or it is lost at the next load.
    stored.setValue(Key::autoPrintReceipts, s.autoPrintReceipts);
    stored.setValue(Key::printerType, storedName(s.printerType));
    // Stored as the number 58 or 80, unlike the other choices, which are stored by name.
    stored.setValue(Key::paperWidth, millimetres(s.paperWidth));
    stored.setValue(Key::copies, s.copies);
    stored.setValue(Key::receiptHeader, s.receiptHeader);
    stored.setValue(Key::networkHost, s.networkHost);
    stored.setValue(Key::networkPort, s.networkPort);
    stored.setValue(Key::serialPort, s.serialPort);
    stored.setValue(Key::serialBaudRate, s.serialBaudRate);
    stored.setValue(Key::serialFlowControl, storedName(s.serialFlowControl));
    stored.setValue(Key::bluetoothAddress, s.bluetoothAddress);
    stored.setValue(Key::bluetoothDeviceName, s.bluetoothDeviceName);
    stored.setValue(Key::windowsPrinterName, s.windowsPrinterName);
    stored.setValue(Key::fileOutputDirectory, s.fileOutputDirectory);
    stored.setValue(Key::openCashDrawer, s.openCashDrawer);
    stored.setValue(Key::cashDrawerPin, storedName(s.cashDrawerPin));
    stored.setValue(Key::characterSet, storedName(s.characterSet));
    stored.setValue(Key::customerDisplayScreen, s.customerDisplayScreen);
    stored.setValue(Key::tillVarianceThreshold, s.tillVarianceThresholdMinor);
    // An unset threshold has no stored form, so its key is removed. Skipping the write instead
    // would leave the earlier number in place, and it would return at the next load.
    if (s.lowDiskWarningMb)
        stored.setValue(Key::lowDiskWarning, *s.lowDiskWarningMb);
    else
        stored.remove(Key::lowDiskWarning);
    stored.setValue(Key::scanKeyGap, s.scanKeyGapMs);
    stored.setValue(Key::windowed, s.windowed);
    // Throws when the values could not be stored, so changed() is emitted for a completed save and
    // not for a failed one.
    flush();
    Q_EMIT changed();
}

void PosSettingsStore::setThemeMode(ThemeMode mode)
{
    m_themeMode = mode;
    // Writes this one key and leaves the terminal settings as they are stored.
    storage().setValue(Key::themeMode, storedName(mode));
    flush();
    Q_EMIT changed();
}

QStringList changedSettingNames(const PosTerminalSettings &before, const PosTerminalSettings &after)
{
    // Collects display names in the fixed order below, without old or new values. The scan key gap
    // and the windowed flag are not compared, so changing just those gives an empty list.
    QStringList names;
    const auto compare = [&](bool differs, const char *name) {
        if (differs)
            names.append(QString::fromLatin1(name));
    };
    compare(before.autoPrintReceipts != after.autoPrintReceipts, "Automatic printing");
    compare(before.printerType != after.printerType, "Printer type");
    compare(before.paperWidth != after.paperWidth, "Paper width");
    compare(before.copies != after.copies, "Copies");
    compare(before.receiptHeader != after.receiptHeader, "Receipt header");
    compare(before.networkHost != after.networkHost, "Network host");
    compare(before.networkPort != after.networkPort, "Network port");
    compare(before.serialPort != after.serialPort, "Serial port");
    compare(before.serialBaudRate != after.serialBaudRate, "Baud rate");
    compare(before.serialFlowControl != after.serialFlowControl, "Flow control");
    // Address and device name describe one printer, so a change to either or both adds a single
    // entry.
    compare(before.bluetoothAddress != after.bluetoothAddress
            || before.bluetoothDeviceName != after.bluetoothDeviceName,
        "Bluetooth printer");
    compare(before.windowsPrinterName != after.windowsPrinterName, "System printer");
    compare(before.fileOutputDirectory != after.fileOutputDirectory, "Receipt folder");
    compare(before.openCashDrawer != after.openCashDrawer, "Cash drawer");
    compare(before.cashDrawerPin != after.cashDrawerPin, "Drawer pin");
    compare(before.characterSet != after.characterSet, "Character set");
    compare(before.customerDisplayScreen != after.customerDisplayScreen, "Customer display");
    compare(before.tillVarianceThresholdMinor != after.tillVarianceThresholdMinor,
        "Till variance threshold");
    // Compares optionals: an unset warning and a warning at 0 count as different.
    compare(before.lowDiskWarningMb != after.lowDiskWarningMb, "Low-disk warning");
    return names;
}
