/*
 * Checks the terminal's settings from their value types up to the store that keeps them in
 * QSettings. The first tests cover stored names, labels, fallbacks, copying with changes and
 * naming what changed. The fixture tests then seed the preference file, load it through a
 * PosSettingsStore and compare the result with the defaults, or save through a store and read the
 * file back. They share one preference file per process, so it has to be cleared around each test.
 * Loading repairs bad values with a warning, while storage that cannot be used raises an error.
 */
#include "services/pos_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include "settle.h"
#include "warning_capture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

// Lets GoogleTest print the values it compares.
void PrintTo(const PosTerminalSettings &s, std::ostream *out)
{
    *out << "{autoPrint=" << s.autoPrintReceipts
         << " type=" << storedName(s.printerType).toStdString()
         << " mm=" << millimetres(s.paperWidth) << " copies=" << s.copies << " header=\""
         << s.receiptHeader.toStdString() << "\" host=\"" << s.networkHost.toStdString()
         << "\" port=" << s.networkPort << " serial=\"" << s.serialPort.toStdString()
         << "\" baud=" << s.serialBaudRate << " bt=\"" << s.bluetoothAddress.toStdString()
         << "\" btName=\"" << s.bluetoothDeviceName.toStdString() << "\" printer=\""
         << s.windowsPrinterName.toStdString() << "\" dir=\"" << s.fileOutputDirectory.toStdString()
         << "\" threshold=" << s.tillVarianceThresholdMinor << '}';
}

namespace {

TEST(PosSettingsTypes, PrinterKindsKeepTheirNamesLabelsAndAbilities)
{
    struct Row {
        ReceiptPrinterType type;
        QString name;
        QString label;
        bool thermal;
        bool escPos;
    };
    // The rows stand in the order of the choice list. The console is the odd one out: it uses the
    // thermal roll layout but does not take ESC/POS commands, so the two flags cannot be merged.
    const std::vector<Row> rows{
        {ReceiptPrinterType::networkEscPos, u"networkEscPos"_s,
            u"Thermal \u2014 Network (LAN/Wi\u2011Fi)"_s, true, true},
        {ReceiptPrinterType::usbEscPos, u"usbEscPos"_s, u"Thermal \u2014 USB (ESC/POS)"_s, true,
            true},
        {ReceiptPrinterType::serialEscPos, u"serialEscPos"_s, u"Thermal \u2014 Serial (COM port)"_s,
            true, true},
        {ReceiptPrinterType::bluetoothEscPos, u"bluetoothEscPos"_s, u"Thermal \u2014 Bluetooth"_s,
            true, true},
        {ReceiptPrinterType::windowsSystem, u"windowsSystem"_s, u"Windows / macOS system printer"_s,
            false, false},
        {ReceiptPrinterType::fileReceipt, u"fileReceipt"_s, u"Save receipt to file"_s, false,
            false},
        {ReceiptPrinterType::console, u"console"_s, u"Debug console (development)"_s, true, false},
        {ReceiptPrinterType::disabled, u"disabled"_s, u"Disabled"_s, false, false},
    };
    // An assertion, not an expectation, because the loop indexes printerKinds() by row; it also
    // makes a newly added kind fail until it has a row here.
    ASSERT_EQ(printerKinds().size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row &row = rows[i];
        const PrinterKind &kind = printerKind(row.type);
        SCOPED_TRACE(row.name.toStdString());
        // One table is reached in two ways, by position for the choice list and by type through
        // printerKind(), so a wrong order and a wrong entry show up separately.
        EXPECT_EQ(printerKinds()[i].type, row.type) << "choice-list order";
        EXPECT_EQ(kind.storedName, row.name);
        EXPECT_EQ(kind.label, row.label);
        EXPECT_EQ(kind.thermalRoll, row.thermal);
        EXPECT_EQ(kind.escPos, row.escPos);
        EXPECT_EQ(parseReceiptPrinterType(row.name), row.type);
    }
}

TEST(PosSettingsTypes, UnknownNamesFallBack)
{
    // Names match exactly: other capitals, a leading space or a shortened name are not forgiven,
    // and the result is the system printer, which is also the default of a fresh terminal.
    for (const QString &name : {u"NetworkEscPos"_s, u" console"_s, u""_s, u"network"_s})
        EXPECT_EQ(parseReceiptPrinterType(name), ReceiptPrinterType::windowsSystem)
            << name.toStdString();

    for (const QString &name : {u"Light"_s, u"SYSTEM"_s, u""_s})
        EXPECT_EQ(parseThemeMode(name), ThemeMode::dark) << name.toStdString();
    EXPECT_EQ(parseThemeMode(u"system"_s), ThemeMode::system);
    EXPECT_EQ(parseThemeMode(u"light"_s), ThemeMode::light);

    // A drawer pin or character set never heard of is the default, the one nearly every
    // printer takes.
    for (const QString &name : {u"Pin5"_s, u"5"_s, u""_s})
        EXPECT_EQ(parseCashDrawerPin(name), CashDrawerPin::pin2) << name.toStdString();
    EXPECT_EQ(parseCashDrawerPin(u"pin5"_s), CashDrawerPin::pin5);
    for (const QString &name : {u"CP858"_s, u"cp850"_s, u""_s})
        EXPECT_EQ(parsePrinterCharacterSet(name), PrinterCharacterSet::utf8) << name.toStdString();
    // The three sets other than the utf8 fallback have to survive the trip through their stored
    // names; otherwise a saved choice would turn into utf8 at the next start.
    for (const PrinterCharacterSet set :
        {PrinterCharacterSet::cp437, PrinterCharacterSet::cp858, PrinterCharacterSet::cp1252})
        EXPECT_EQ(parsePrinterCharacterSet(storedName(set)), set);
    // A serial line without flow control prints on any cable; hardware control needs one wired
    // for it.
    for (const QString &name : {u"Hardware"_s, u"rtscts"_s, u""_s})
        EXPECT_EQ(parseSerialFlowControl(name), SerialFlowControl::none) << name.toStdString();
    EXPECT_EQ(parseSerialFlowControl(u"hardware"_s), SerialFlowControl::hardware);
    EXPECT_EQ(storedName(SerialFlowControl::none), u"none"_s);
}

// Every field the device options change is named when it changes, alone or with others: the
// audit must never log a change of character set and display as the display only.
TEST(PosSettingsTypes, EveryChangedFieldIsNamed)
{
    // Each change below must differ from these defaults, since a field set to the value it already
    // has is not reported. That is why the two switches that start on, automatic printing and the
    // cash drawer, are turned off.
    const PosTerminalSettings before;
    const struct {
        // Designated initialisers have to follow the order in which the fields are declared, so a
        // new case with several fields must list them in that order.
        PosTerminalSettingsChanges change;
        const char *names;
    } cases[] = {
        {{.autoPrintReceipts = false}, "Automatic printing"},
        {{.printerType = ReceiptPrinterType::console}, "Printer type"},
        {{.paperWidth = ReceiptPaperWidth::mm58}, "Paper width"},
        {{.copies = 2}, "Copies"},
        {{.receiptHeader = u"Till 3"_s}, "Receipt header"},
        {{.networkHost = u"10.0.0.7"_s}, "Network host"},
        {{.networkPort = 9101}, "Network port"},
        {{.serialPort = u"COM3"_s}, "Serial port"},
        {{.serialBaudRate = 19200}, "Baud rate"},
        {{.serialFlowControl = SerialFlowControl::hardware}, "Flow control"},
        {{.bluetoothAddress = u"00:11:22:33:44:55"_s}, "Bluetooth printer"},
        {{.bluetoothDeviceName = u"Printer 2"_s}, "Bluetooth printer"},
        {{.windowsPrinterName = u"Kitchen"_s}, "System printer"},
        {{.fileOutputDirectory = u"/srv"_s}, "Receipt folder"},
        {{.openCashDrawer = false}, "Cash drawer"},
        {{.cashDrawerPin = CashDrawerPin::pin5}, "Drawer pin"},
        {{.characterSet = PrinterCharacterSet::cp858}, "Character set"},
        {{.customerDisplayScreen = u"HDMI-1"_s}, "Customer display"},
        {{.characterSet = PrinterCharacterSet::cp437, .customerDisplayScreen = u"HDMI-1"_s},
            "Character set, Customer display"},
    };
    // The names are joined in a fixed order, so a case with two changes also checks which comes
    // first. The Bluetooth address and the device name share one label, because both describe the
    // same printer.
    for (const auto &c : cases) {
        EXPECT_EQ(changedSettingNames(before, before.copyWith(c.change)).join(u", "_s),
            QString::fromUtf8(c.names));
    }
    // These two are set on the struct directly instead of through copyWith, and the comparison
    // still has to notice them.
    PosTerminalSettings further = before;
    further.tillVarianceThresholdMinor = 900;
    further.lowDiskWarningMb = 512;
    EXPECT_EQ(changedSettingNames(before, further),
        QStringList({u"Till variance threshold"_s, u"Low-disk warning"_s}));
}

TEST(PosSettingsTypes, PaperWidthsTravelAsMillimetres)
{
    EXPECT_EQ(label(ReceiptPaperWidth::mm58), u"58 mm (narrow)"_s);
    EXPECT_EQ(label(ReceiptPaperWidth::mm80), u"80 mm (standard)"_s);
    EXPECT_EQ(millimetres(ReceiptPaperWidth::mm58), 58);
    EXPECT_EQ(millimetres(ReceiptPaperWidth::mm80), 80);
}

TEST(PosSettingsTypes, CopyWithReplacesGivenFieldsAndKeepsTheThreshold)
{
    PosTerminalSettings original;
    original.networkHost = u"10.0.0.5"_s;
    original.tillVarianceThresholdMinor = 1250;

    const PosTerminalSettings changed = original.copyWith({
        .autoPrintReceipts = false,
        .printerType = ReceiptPrinterType::networkEscPos,
        .copies = 2,
        .receiptHeader = u""_s,
    });

    PosTerminalSettings expected = original;
    expected.autoPrintReceipts = false;
    expected.printerType = ReceiptPrinterType::networkEscPos;
    expected.copies = 2;
    EXPECT_EQ(changed, expected);
    // An empty set of changes gives an equal copy.
    EXPECT_EQ(original.copyWith({}), original);
}

// Every test starts from an empty preference file of its own process.
class PosSettingsStoreTest : public ::testing::Test
{
protected:
    // Preferences outlive a test, so they are cleared before it as well as after: a run that was
    // cut short leaves nothing for the next one to trip over.
    void SetUp() override { clearPreferences(); }
    void TearDown() override { clearPreferences(); }

    static void clearPreferences()
    {
        QSettings preferences;
        const QString path = preferences.fileName();
        // Does nothing when the path is an ordinary file or does not exist. It comes before the
        // sync, which could not write a file where a directory stands.
        QDir(path).removeRecursively(); // left behind by the storage-failure test
        preferences.clear();
        preferences.sync();
    }

    static void seed(const QString &key, const QVariant &value)
    {
        QSettings preferences;
        preferences.setValue(key, value);
        // Writes the value out now, so that a store loading next finds it in storage.
        preferences.sync();
    }

    // Uses a new store for each call, so what it returns can only come from storage and the
    // defaults, not from values an earlier store held in memory.
    static PosTerminalSettings loadedSettings()
    {
        PosSettingsStore store;
        store.load();
        return store.settings();
    }
};

TEST_F(PosSettingsStoreTest, FirstStartYieldsTheDefaults)
{
    PosSettingsStore store;
    store.load();

    // The defaults are spelled out field by field, so changing one in the struct fails here
    // instead of quietly changing what a new terminal does. The second comparison then ties the
    // struct's own defaults to the same values.
    PosTerminalSettings expected;
    expected.autoPrintReceipts = true;
    expected.printerType = ReceiptPrinterType::windowsSystem;
    expected.paperWidth = ReceiptPaperWidth::mm80;
    expected.copies = 1;
    expected.receiptHeader = u""_s;
    expected.networkHost = u""_s;
    expected.networkPort = 9100;
    expected.serialPort = u"COM1"_s;
    expected.serialBaudRate = 9600;
    expected.serialFlowControl = SerialFlowControl::none;
    expected.bluetoothAddress = expected.bluetoothDeviceName = u""_s;
    expected.windowsPrinterName = expected.fileOutputDirectory = u""_s;
    expected.tillVarianceThresholdMinor = 500;
    EXPECT_EQ(store.settings(), expected);
    EXPECT_EQ(store.settings(), PosTerminalSettings{});
    EXPECT_EQ(store.themeMode(), ThemeMode::dark);
}

TEST_F(PosSettingsStoreTest, LoadAppliesTheReadingRules)
{
    // Each expected value starts from the defaults, so a case also fails if its key disturbs
    // another setting.
    const PosTerminalSettings defaults;
    PosTerminalSettings threshold = defaults;
    threshold.tillVarianceThresholdMinor = 1250;
    PosTerminalSettings lowDisk = defaults;
    lowDisk.lowDiskWarningMb = 500;
    PosTerminalSettings slowScanner = defaults;
    slowScanner.scanKeyGapMs = 80;
    PosTerminalSettings windowed = defaults;
    windowed.windowed = true;
    // Worked examples from the table: copies of 0 or -4 end as 1 and 7 ends as 3; a paper width of
    // 76 falls back to 80. An empty serial port is a real stored value and replaces COM1, and the
    // header keeps its outer spaces.
    struct Case {
        QString key;
        QVariant stored;
        PosTerminalSettings expected;
    };
    // Typed values as the registry returns them, texts as an INI file does after a restart.
    const std::vector<Case> cases{
        {u"pos.paper_width_mm"_s, 58, defaults.copyWith({.paperWidth = ReceiptPaperWidth::mm58})},
        {u"pos.paper_width_mm"_s, u"58"_s,
            defaults.copyWith({.paperWidth = ReceiptPaperWidth::mm58})},
        {u"pos.paper_width_mm"_s, 76, defaults},
        {u"pos.paper_width_mm"_s, 0, defaults},
        {u"pos.receipt_copies"_s, 0, defaults},
        {u"pos.receipt_copies"_s, -4, defaults},
        {u"pos.receipt_copies"_s, 2, defaults.copyWith({.copies = 2})},
        {u"pos.receipt_copies"_s, 7, defaults.copyWith({.copies = 3})},
        {u"pos.receipt_copies"_s, u"abc"_s, defaults},
        {u"pos.printer_type"_s, u"bluetoothEscPos"_s,
            defaults.copyWith({.printerType = ReceiptPrinterType::bluetoothEscPos})},
        {u"pos.printer_type"_s, u"NetworkEscPos"_s, defaults},
        {u"pos.auto_print_receipts"_s, false, defaults.copyWith({.autoPrintReceipts = false})},
        {u"pos.auto_print_receipts"_s, u"false"_s, defaults.copyWith({.autoPrintReceipts = false})},
        {u"pos.auto_print_receipts"_s, u"yes"_s, defaults},
        {u"pos.network_port"_s, 9101, defaults.copyWith({.networkPort = 9101})},
        {u"pos.network_port"_s, u"abc"_s, defaults},
        {u"pos.serial_baud"_s, 115200, defaults.copyWith({.serialBaudRate = 115200})},
        {u"pos.serial_port"_s, u""_s, defaults.copyWith({.serialPort = u""_s})},
        {u"pos.serial_flow_control"_s, u"hardware"_s,
            defaults.copyWith({.serialFlowControl = SerialFlowControl::hardware})},
        {u"pos.serial_flow_control"_s, u"xonxoff"_s, defaults},
        {u"pos.receipt_header"_s, u"  Shop, Main St  "_s,
            defaults.copyWith({.receiptHeader = u"  Shop, Main St  "_s})},
        {u"pos.till_variance_threshold_minor"_s, 1250, threshold},
        {u"pos.low_disk_warning_mb"_s, u"500"_s, lowDisk},
        {u"pos.scan_key_gap_ms"_s, u"80"_s, slowScanner},
        {u"pos.windowed"_s, u"true"_s, windowed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.key + u" = "_s + c.stored.toString()).toStdString());
        // Without clearing, the key of the previous case would still be stored and would count
        // towards this one.
        clearPreferences();
        seed(c.key, c.stored);
        EXPECT_EQ(loadedSettings(), c.expected);
    }
}

// The file is checked as the settings screen checks its fields: a value breaking its rule is its
// default, and the log says so once, naming the key.
TEST_F(PosSettingsStoreTest, ValuesBreakingTheirRulesFallBackToTheDefaultWithOneWarning)
{
    // The ports show why the range is checked before the value is narrowed: squeezed into 16 bits,
    // 70000 would become 4464 and -1 would become 65535, both of which look usable. Numeric limits
    // are tested one step outside, through their constants, so the cases follow when a limit is
    // moved.
    const std::vector<std::pair<QString, QVariant>> broken{
        {u"pos.network_port"_s, 70000},
        {u"pos.network_port"_s, -1},
        {u"pos.network_port"_s, 0},
        {u"pos.network_port"_s, u"65536"_s},
        {u"pos.network_host"_s, u"printer\n.local"_s},
        {u"pos.network_host"_s, u"10.0.0.9\u0007"_s},
        {u"pos.paper_width_mm"_s, 76},
        {u"pos.serial_baud"_s, 12345},
        {u"pos.till_variance_threshold_minor"_s, kMaxTillVarianceThresholdMinor + 1},
        {u"pos.till_variance_threshold_minor"_s, u"9223372036854775807"_s},
        {u"pos.till_variance_threshold_minor"_s, -1},
        {u"pos.low_disk_warning_mb"_s, -1},
        {u"pos.low_disk_warning_mb"_s, kMaxLowDiskWarningMb + 1},
        {u"pos.scan_key_gap_ms"_s, kMinScanKeyGapMs - 1},
        {u"pos.scan_key_gap_ms"_s, kMaxScanKeyGapMs + 1},
        {u"pos.windowed"_s, u"maximised"_s},
        {u"pos.printer_type"_s, u"NetworkEscPos"_s},
        {u"pos.cash_drawer_pin"_s, u"pin9"_s},
        {u"pos.printer_character_set"_s, u"cp999"_s},
        {u"pos.auto_print_receipts"_s, u"yes"_s},
        {u"pos.open_cash_drawer"_s, 3},
        {u"pos.receipt_copies"_s, u"two"_s},
        {u"pos.theme_mode"_s, u"Light"_s},
    };
    for (const auto &[key, stored] : broken) {
        SCOPED_TRACE((key + u" = "_s + stored.toString()).toStdString());
        clearPreferences();
        seed(key, stored);
        // Capturing starts after seeding, so only warnings from the load are counted.
        const WarningCapture log;
        PosSettingsStore store;
        store.load();
        EXPECT_EQ(store.settings(), PosTerminalSettings{});
        // The theme is kept apart from the other settings, so the bad theme row would go unnoticed
        // by the comparison above.
        EXPECT_EQ(store.themeMode(), ThemeMode::dark);
        // Stops the case when the count is wrong, which also keeps the index in the next line
        // valid.
        ASSERT_EQ(log.warnings().size(), 1);
        EXPECT_TRUE(log.warnings()[0].contains(key));
    }

    // The bounds themselves are kept, silently; copies past 3 are held to 3, with a warning.
    const std::vector<std::tuple<QString, QVariant, PosTerminalSettings, int>> kept{
        {u"pos.network_port"_s, 1, PosTerminalSettings{}.copyWith({.networkPort = 1}), 0},
        {u"pos.network_port"_s, u"65535"_s, PosTerminalSettings{}.copyWith({.networkPort = 65535}),
            0},
        {u"pos.network_host"_s, u"printer.local"_s,
            PosTerminalSettings{}.copyWith({.networkHost = u"printer.local"_s}), 0},
        {u"pos.receipt_copies"_s, 7, PosTerminalSettings{}.copyWith({.copies = 3}), 1},
    };
    for (const auto &[key, stored, expected, warnings] : kept) {
        SCOPED_TRACE((key + u" = "_s + stored.toString()).toStdString());
        clearPreferences();
        seed(key, stored);
        const WarningCapture log;
        // The capture is already active here. Seven copies are held to three and give one warning,
        // whereas port 1 and port 65535 are legal and give none.
        EXPECT_EQ(loadedSettings(), expected);
        EXPECT_EQ(log.warnings().size(), warnings);
    }
    // Both ends of the range are allowed; the broken values above lie one step beyond them, at -1
    // and at the maximum plus one.
    for (const qint64 threshold : {qint64(0), kMaxTillVarianceThresholdMinor}) {
        clearPreferences();
        seed(u"pos.till_variance_threshold_minor"_s, threshold);
        EXPECT_EQ(loadedSettings().tillVarianceThresholdMinor, threshold);
    }
}

TEST_F(PosSettingsStoreTest, LoadReadsTheThemeExactly)
{
    const std::vector<std::pair<QString, ThemeMode>> cases{
        {u"light"_s, ThemeMode::light},
        {u"system"_s, ThemeMode::system},
        {u"dark"_s, ThemeMode::dark},
        {u"Light"_s, ThemeMode::dark},
    };
    for (const auto &[stored, expected] : cases) {
        SCOPED_TRACE(stored.toStdString());
        // No clearing is needed between cases, as each one overwrites the same key.
        seed(u"pos.theme_mode"_s, stored);
        PosSettingsStore store;
        store.load();
        EXPECT_EQ(store.themeMode(), expected);
    }
}

TEST_F(PosSettingsStoreTest, UpdateStoresEveryKeyAndClampsCopies)
{
    PosSettingsStore store;
    // The copies are deliberately above the limit; most other fields differ from their defaults,
    // so a key that was not written would show when the settings are loaded again.
    const PosTerminalSettings edited = PosTerminalSettings{}.copyWith({
        .autoPrintReceipts = false,
        .printerType = ReceiptPrinterType::bluetoothEscPos,
        .paperWidth = ReceiptPaperWidth::mm58,
        .copies = 5,
        .receiptHeader = u" Corner Shop "_s,
        .networkHost = u"printer.local"_s,
        .networkPort = 9101,
        .serialPort = u"COM4"_s,
        .serialBaudRate = 19200,
        .serialFlowControl = SerialFlowControl::hardware,
        .bluetoothAddress = u"66:22:B3:1A:00:01"_s,
        .bluetoothDeviceName = u"MTP-II"_s,
        .windowsPrinterName = u"EPSON TM-T20"_s,
        .fileOutputDirectory = u"/srv/receipts"_s,
        .customerDisplayScreen = u"HDMI-2"_s,
    });
    store.update(edited);

    // The limit applies to the settings in memory as well as to the file: five copies become three
    // in both.
    const PosTerminalSettings expected = edited.copyWith({.copies = 3});
    EXPECT_EQ(store.settings(), expected);

    // Reads the raw keys without the store, which pins the key names and the stored form. A reload
    // alone would also succeed if saving and loading shared the same wrong key.
    QSettings stored;
    EXPECT_EQ(stored.value("pos.auto_print_receipts").toString(), u"false"_s);
    EXPECT_EQ(stored.value("pos.printer_type").toString(), u"bluetoothEscPos"_s);
    EXPECT_EQ(stored.value("pos.paper_width_mm").toInt(), 58);
    EXPECT_EQ(stored.value("pos.receipt_copies").toInt(), 3);
    EXPECT_EQ(stored.value("pos.receipt_header").toString(), u" Corner Shop "_s);
    // Written although the edit did not touch it, because an update stores the whole settings
    // value, defaults included.
    EXPECT_EQ(stored.value("pos.till_variance_threshold_minor").toInt(), 500);
    EXPECT_EQ(stored.value("pos.customer_display_screen").toString(), u"HDMI-2"_s);
    EXPECT_EQ(stored.value("pos.serial_flow_control").toString(), u"hardware"_s);
    // Saving the settings leaves the theme alone; setThemeMode() writes that key.
    EXPECT_FALSE(stored.contains("pos.theme_mode"));

    EXPECT_EQ(loadedSettings(), expected);
}

TEST_F(PosSettingsStoreTest, SavingWritesBackTheLoadedThreshold)
{
    seed(u"pos.till_variance_threshold_minor"_s, 2000);
    PosSettingsStore store;
    store.load();

    // The edit starts from the loaded settings, so the threshold travels along. Starting from a
    // default value instead would put 500 over the stored 2000.
    store.update(store.settings().copyWith({.copies = 2}));

    EXPECT_EQ(QSettings().value("pos.till_variance_threshold_minor").toLongLong(), 2000);
    EXPECT_EQ(store.settings().tillVarianceThresholdMinor, 2000);
}

TEST_F(PosSettingsStoreTest, ThemeIsStoredByName)
{
    PosSettingsStore store;
    store.setThemeMode(ThemeMode::light);

    EXPECT_EQ(store.themeMode(), ThemeMode::light);
    EXPECT_EQ(QSettings().value("pos.theme_mode").toString(), u"light"_s);
    // A second store plays the next start of the program: it knows the theme only through the
    // file.
    PosSettingsStore restarted;
    restarted.load();
    EXPECT_EQ(restarted.themeMode(), ThemeMode::light);
}

TEST_F(PosSettingsStoreTest, ListenersAreToldAfterTheNewValueIsInPlace)
{
    PosSettingsStore store;
    std::vector<std::pair<int, ThemeMode>> seen; // copies and theme at each notification
    // The handler reads the store rather than a signal argument, so it records what a listener
    // would see at that moment; a signal sent before the assignment would record the old values.
    QObject::connect(&store, &PosSettingsStore::changed,
        [&] { seen.emplace_back(store.settings().copies, store.themeMode()); });

    seed(u"pos.receipt_copies"_s, 2);
    store.load();
    store.update(store.settings().copyWith({.copies = 3}));
    store.setThemeMode(ThemeMode::system);

    // One entry for each call: load brings in the seeded two copies, update sets three, and the
    // theme change leaves the copies at three.
    const std::vector<std::pair<int, ThemeMode>> expected{
        {2, ThemeMode::dark}, {3, ThemeMode::dark}, {3, ThemeMode::system}};
    EXPECT_EQ(seen, expected);
}

// Qt decodes "@Variant(" values with its stream reader, which a damaged list count keeps
// busy for minutes; the terminal never writes one, so such a value counts as never written.
TEST_F(PosSettingsStoreTest, SerializedValuesInTheFileAreDroppedBeforeReading)
{
    {
        const QString path = QSettings().fileName();
        // The folder for preferences may not exist yet, and opening the file would not create it.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Written by hand, because QSettings would escape a leading @ itself. The @Variant and
        // @Rect values are dropped, so paper width and serial port fall back to 80 mm and COM1. A
        // doubled @ is the escape for one real @, giving @Shop, and @ByteArray holds plain text
        // that is kept.
        file.write("[General]\n"
                   "pos.paper_width_mm=@Variant(\\0\\0\\0\\v1\\0\\0\\0:)\n"
                   "pos.serial_port=\"@Rect(1 2 3 4)\"\n"
                   "pos.receipt_header=@@Shop\n"
                   "pos.network_host=@ByteArray(printer.local)\n"
                   "pos.receipt_copies=2\n");
    }
    const PosTerminalSettings expected = PosTerminalSettings{}.copyWith({
        .copies = 2,
        .receiptHeader = u"@Shop"_s,
        .networkHost = u"printer.local"_s,
    });
    EXPECT_EQ(loadedSettings(), expected);
    // The damaged key is gone from the file too, not merely skipped while loading.
    EXPECT_FALSE(QSettings().contains("pos.paper_width_mm"));
}

TEST_F(PosSettingsStoreTest, StorageFailureReachesTheCaller)
{
    // A directory where the preference file belongs cannot be written, even by root.
    const QString path = QSettings().fileName();
    // The file has to go first, as a directory cannot be created under a name that is taken.
    QFile::remove(path);
    ASSERT_TRUE(QDir().mkpath(path));

    PosSettingsStore store;
    int notifications = 0;
    QObject::connect(&store, &PosSettingsStore::changed, [&] { ++notifications; });

    const PosTerminalSettings edited = PosTerminalSettings{}.copyWith({.copies = 2});
    // The new settings are in memory before the write is tried and stay there when it throws, so
    // the terminal can go on with them although they are not saved.
    EXPECT_THROW(store.update(edited), SettingsStorageError);
    EXPECT_EQ(store.settings(), edited) << "memory changes before the write";
    EXPECT_THROW(store.setThemeMode(ThemeMode::light), SettingsStorageError);
    EXPECT_THROW(PosSettingsStore().load(), SettingsStorageError);
    // Listeners are told only after a successful write, so neither failed save reaches them.
    EXPECT_EQ(notifications, 0);

    QDir(path).removeRecursively();
    // Memory already equals these settings, so this also shows that an update writes even when
    // nothing differs; skipping equal settings would leave the earlier failure unsaved.
    store.update(edited);
    EXPECT_EQ(QSettings().value("pos.receipt_copies").toInt(), 2) << "saves again once repaired";
}

} // namespace
