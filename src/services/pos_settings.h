#pragma once

// The terminal's own device settings: receipt output, paper, copies, theme and the till-variance
// threshold. They belong to the machine, so they live in local preferences ("pos." keys) and are
// never sent to the back office.

#include "services/printer_kinds.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>
#include <stdexcept>

class QSettings;

enum class ReceiptPaperWidth { mm58, mm80 };

QString label(ReceiptPaperWidth width);
int millimetres(ReceiptPaperWidth width);
// 58 is the narrow roll; every other width is treated as the standard one.
ReceiptPaperWidth receiptPaperWidthFromMillimetres(qint64 millimetres);

// The drawer port pin the drawer's solenoid hangs on: pin 2 for most drawers, pin 5 for a
// second drawer or one wired that way.
enum class CashDrawerPin { pin2, pin5 };

QString storedName(CashDrawerPin pin);
// Exact, case-sensitive; anything unknown is pin 2.
CashDrawerPin parseCashDrawerPin(const QString &name);

// How a serial printer paces the line: not at all, or by holding CTS while it cannot print.
enum class SerialFlowControl { none, hardware };

QString storedName(SerialFlowControl flowControl);
QString label(SerialFlowControl flowControl);
// Exact, case-sensitive; anything unknown is no flow control.
SerialFlowControl parseSerialFlowControl(const QString &name);

// The character set an ESC/POS printer prints its text in: UTF-8, or a single-byte code page.
// Declaration order is the order of the choice list.
enum class PrinterCharacterSet { utf8, cp437, cp858, cp1252 };

QString storedName(PrinterCharacterSet set);
QString label(PrinterCharacterSet set);
// Exact, case-sensitive; anything unknown is UTF-8.
PrinterCharacterSet parsePrinterCharacterSet(const QString &name);

enum class ThemeMode { system, light, dark };

// The serial speeds the settings screen offers.
inline constexpr std::array kSerialBaudRates{9600, 19200, 38400, 115200};
// The largest till-variance threshold the settings file may set, in minor units (1,000.00 in a
// currency of two decimals): an edit of the file may make approvals rarer, never switch them off.
inline constexpr qint64 kMaxTillVarianceThresholdMinor = 100'000;
// The largest low-disk warning threshold, in megabytes: a petabyte, beyond any till's disk.
inline constexpr qint64 kMaxLowDiskWarningMb = qint64(1) << 30;
// The gaps between a keyboard-wedge scanner's characters the settings file may set, in
// milliseconds: scanners type a few milliseconds apart, people about 100 or more.
inline constexpr int kMinScanKeyGapMs = 5;
inline constexpr int kMaxScanKeyGapMs = 100;

QString storedName(ThemeMode mode);
// Exact, case-sensitive; anything unknown is the dark theme.
ThemeMode parseThemeMode(const QString &name);

// The fields a caller may change; the till-variance threshold is deliberately absent because the
// terminal offers no way to edit it.
struct PosTerminalSettingsChanges {
    std::optional<bool> autoPrintReceipts = {};
    std::optional<ReceiptPrinterType> printerType = {};
    std::optional<ReceiptPaperWidth> paperWidth = {};
    std::optional<int> copies = {};
    std::optional<QString> receiptHeader = {};
    std::optional<QString> networkHost = {};
    std::optional<int> networkPort = {};
    std::optional<QString> serialPort = {};
    std::optional<int> serialBaudRate = {};
    std::optional<SerialFlowControl> serialFlowControl = {};
    std::optional<QString> bluetoothAddress = {};
    std::optional<QString> bluetoothDeviceName = {};
    std::optional<QString> windowsPrinterName = {};
    std::optional<QString> fileOutputDirectory = {};
    std::optional<bool> openCashDrawer = {};
    std::optional<CashDrawerPin> cashDrawerPin = {};
    std::optional<PrinterCharacterSet> characterSet = {};
    std::optional<QString> customerDisplayScreen = {};
};

struct PosTerminalSettings {
    bool autoPrintReceipts = true;
    ReceiptPrinterType printerType = ReceiptPrinterType::windowsSystem;
    ReceiptPaperWidth paperWidth = ReceiptPaperWidth::mm80;
    int copies = 1;
    QString receiptHeader; // empty: the enrolment's company or store name
    QString networkHost;
    int networkPort = 9100;
    QString serialPort = QStringLiteral("COM1");
    int serialBaudRate = 9600;
    SerialFlowControl serialFlowControl = SerialFlowControl::none;
    QString bluetoothAddress;
    QString bluetoothDeviceName;
    QString windowsPrinterName; // empty: the default printer
    QString fileOutputDirectory; // empty: the default receipts folder
    // Opens the drawer on the receipt printer's drawer port when cash changes hands; only
    // printers with such a port (cash_drawer.h) act on it.
    bool openCashDrawer = true;
    CashDrawerPin cashDrawerPin = CashDrawerPin::pin2;
    PrinterCharacterSet characterSet = PrinterCharacterSet::utf8;
    // The name of the screen facing the customer (as the system names it); empty: no display.
    QString customerDisplayScreen;
    qint64 tillVarianceThresholdMinor = 500;
    // Free disk space below which the terminal warns, in megabytes; none: derived from the
    // database (disk_space.h). Like the variance threshold, set in the preferences file only.
    std::optional<qint64> lowDiskWarningMb = std::nullopt;
    // Characters closer together than this, ended by Enter, are a scan rather than typing. Set
    // in the preferences file only.
    int scanKeyGapMs = 40;
    // The window is maximised in the screen's free area instead of filling the whole screen (a
    // till whose system bar must stay visible). Set in the preferences file or by --windowed.
    bool windowed = false;

    PosTerminalSettings copyWith(const PosTerminalSettingsChanges &changes) const;
    bool operator==(const PosTerminalSettings &) const = default;
};

// The names of the fields that differ, as the device options label them ("Printer type",
// "Network host"); never their values.
QStringList changedSettingNames(
    const PosTerminalSettings &before, const PosTerminalSettings &after);

// The preference storage itself failed (unwritable or malformed file); what() is shown to the user.
class SettingsStorageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The settings as stored, each value checked as the settings screen checks its field: a port from
// 1 to 65535, a paper width of 58 or 80, a known name for each choice, a known serial speed, a
// host without control characters, thresholds from 0 to kMaxTillVarianceThresholdMinor and to
// kMaxLowDiskWarningMb, a scan key gap from kMinScanKeyGapMs to kMaxScanKeyGapMs. A value that is
// missing is the default; one that breaks its rule is the default too, and the log says so. Copies
// are held to 1–3.
PosTerminalSettings readTerminalSettings(const QSettings &stored);
ThemeMode readThemeMode(const QSettings &stored);

// Removes from a preferences file the values Qt would rebuild as serialized objects
// ("@Variant(…)", "@Rect(…)"): the terminal writes only text and numbers, and Qt's decoder can
// spend minutes on a damaged one. A file that needs no change, or cannot be read, is left alone.
void dropSerializedValues(const QString &path);

class PosSettingsStore : public QObject
{
    Q_OBJECT

public:
    explicit PosSettingsStore(QObject *parent = nullptr);
    ~PosSettingsStore() override;

    const PosTerminalSettings &settings() const { return m_settings; }
    ThemeMode themeMode() const { return m_themeMode; }

    // Each throws SettingsStorageError when the storage fails. update and setThemeMode change
    // the in-memory value before writing, so readers see it at once even if the write fails.
    void load();
    void update(PosTerminalSettings settings);
    void setThemeMode(ThemeMode mode);

Q_SIGNALS:
    void changed();

private:
    QSettings &storage();
    void flush();

    std::unique_ptr<QSettings> m_storage;
    PosTerminalSettings m_settings;
    ThemeMode m_themeMode = ThemeMode::dark;
};
