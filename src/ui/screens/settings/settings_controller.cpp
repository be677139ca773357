/*
 * Edits a draft of the terminal's settings and writes it to the store only on save. Choices from
 * lists go through changeDraft() into m_draft at once, while header, host, port and folder stay as
 * typed text until draftFromFields() merges them for a save or a test print. Saving may ask for a
 * supervisor's PIN; store() then writes, reads the result back, records the changed settings and
 * refills the text fields. The index getters and setters work on the same lists that the label
 * getters build, so their orders must stay in step.
 */
#include "settings_controller.h"

#include "data/audit_trail.h"
#include "data/session.h"
#include "interface_context.h"
#include "services/cash_drawer.h"
#include "services/esc_pos_serial.h"
#include "services/printer_code_page.h"
#include "services/receipt_branding.h"
#include "services/receipt_formatter.h"
#include "services/receipt_layout.h"
#include "services/receipt_printer.h"
#include "utils/caught.h"
#include "utils/vocabulary.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace {

constexpr int kDefaultPort = 9100;
constexpr int kComPortCount = 8;

const auto kDefaultPrinter = u"Default system printer"_s;
const auto kNoValue = u"—"_s;

// An absent text and an empty one both show as the dash.
QString orNoValue(const std::optional<QString> &text)
{
    return text && !text->isEmpty() ? *text : kNoValue;
}

QVariantMap identityRow(
    const QString &icon, const QString &label, const QString &value, bool monospace = false)
{
    return {
        {u"icon"_s, icon}, {u"label"_s, label}, {u"value"_s, value}, {u"monospace"_s, monospace}};
}

// Listing may wait on the print system (a sleeping network printer), so it runs on a worker
// thread; what the lister throws comes back to the interface thread.
QCoro::Task<QStringList> listOffTheInterfaceThread(SettingsController::PrinterLister list)
{
    // The worker owns its copy of the lister and touches nothing of the controller. Exceptions
    // travel inside the result because QtConcurrent carries only QException types across threads
    // unchanged; another type would arrive as QUnhandledException.
    Caught<QStringList> listed = co_await QtConcurrent::run([list = std::move(list)] {
        Caught<QStringList> result;
        try {
            result.value = list();
        } catch (...) {
            result.failure = std::current_exception();
        }
        return result;
    });
    if (listed.failure)
        std::rethrow_exception(listed.failure);
    co_return std::move(*listed.value);
}

// A free function: the screen may close while it prints, the branding store lives on.
QCoro::Task<> printSampleCopies(
    ReceiptBrandingStore &branding, PosTerminalSettings settings, QString header)
{
    // Settings and header are taken by value because the caller's may be gone once this suspends;
    // only the branding store is held by reference and must outlive the print.
    const ReceiptData receipt = sampleReceipt(header, co_await branding.resolveLogoBytes());
    // The bare printer: a test print ignores the auto-print switch and counts its own copies.
    const std::unique_ptr<ReceiptPrinter> printer
        = ReceiptPrinterFactory::createDelegatePrinter(settings);
    // Copies go one after another, and a failure on one skips the rest and reaches the caller.
    for (int copy = 0; copy < settings.copies; ++copy)
        co_await printer->printReceipt(receipt);
}

} // namespace

SettingsController::SettingsController(QObject *parent)
    : SettingsController(
        InterfaceContext::appState(), &listSystemPrinters, SystemScreenList::instance(), parent)
{
}

// The draft starts as a copy of the stored settings, and the text fields are filled from it, so
// fillFields() must come after m_draft is set. Screen changes are passed on as changed() because
// the customer display labels and note depend on them.
SettingsController::SettingsController(
    AppState &state, PrinterLister listPrinters, ScreenList &screens, QObject *parent)
    : ScreenController(state, parent)
    , m_listPrinters(std::move(listPrinters))
    , m_screens(screens)
    , m_draft(state.settingsStore().settings())
    , m_serialPorts(listSerialPorts())
{
    connect(&screens, &ScreenList::changed, this, &SettingsController::changed);
    fillFields();
}

// The port is read as 64 bits and clamped before narrowing to int: " 9200 " gives 9200, "0" gives
// 1, "70000" gives 65535, and blank, "abc" or a number too long for 64 bits gives 9100. Host and
// folder are trimmed; the header keeps its spaces.
PosTerminalSettings SettingsController::draftFromFields() const
{
    bool isNumber = false;
    const qint64 port = m_portText.trimmed().toLongLong(&isNumber);
    return m_draft.copyWith({
        .receiptHeader = m_headerText,
        .networkHost = m_hostText.trimmed(),
        .networkPort = int(std::clamp<qint64>(isNumber ? port : kDefaultPort, 1, 65535)),
        .fileOutputDirectory = m_folderText.trimmed(),
    });
}

QString SettingsController::headline() const
{
    return printingOff() ? u"Printing off"_s : u"Printer ready"_s;
}

QString SettingsController::targetText() const
{
    const PosTerminalSettings &d = m_draft;
    switch (d.printerType) {
    case ReceiptPrinterType::disabled:
        return u"Printing disabled"_s;
    case ReceiptPrinterType::bluetoothEscPos:
        return d.bluetoothDeviceName.isEmpty() ? typeLabel() : d.bluetoothDeviceName;
    case ReceiptPrinterType::networkEscPos:
        return d.networkHost.isEmpty() ? typeLabel()
                                       : d.networkHost + u':' + QString::number(d.networkPort);
    case ReceiptPrinterType::windowsSystem:
    case ReceiptPrinterType::usbEscPos:
        return d.windowsPrinterName.isEmpty() ? kDefaultPrinter : d.windowsPrinterName;
    case ReceiptPrinterType::serialEscPos:
        return d.serialPort + u" @ "_s + QString::number(d.serialBaudRate);
    case ReceiptPrinterType::fileReceipt:
        return d.fileOutputDirectory.isEmpty() ? u"Documents/OrvaneReceipts"_s
                                               : d.fileOutputDirectory;
    case ReceiptPrinterType::console:
        break;
    }
    return typeLabel();
}

QString SettingsController::autoPrintText() const
{
    return m_draft.autoPrintReceipts ? u"Auto-print enabled"_s : u"Manual print after sale"_s;
}

QVariantList SettingsController::identityRows() const
{
    const TerminalSession &session = state().session();
    QVariantList rows{identityRow(u"store"_s, u"Store"_s, orNoValue(session.storeName())),
        identityRow(u"business"_s, u"Company"_s, orNoValue(session.companyName())),
        identityRow(u"badge"_s, u"Terminal ID"_s, orNoValue(session.terminalId()), true),
        identityRow(u"copies"_s, u"Copies per sale"_s, QString::number(m_draft.copies))};
    // Paper width is listed only for printer types that use thermal paper, so there are four rows
    // or five.
    if (usesThermalPaper()) {
        rows.append(identityRow(u"paper-width"_s, u"Paper width"_s,
            QString::number(millimetres(m_draft.paperWidth)) + u" mm"_s));
    }
    return rows;
}

void SettingsController::setAutoPrint(bool on)
{
    changeDraft({.autoPrintReceipts = on});
}

void SettingsController::setOpenCashDrawer(bool on)
{
    changeDraft({.openCashDrawer = on});
}

QStringList SettingsController::cashDrawerPinLabels() const
{
    return {u"Pin 2 (most drawers)"_s, u"Pin 5"_s};
}

// The index is cast straight to the enum, so the order of cashDrawerPinLabels() must match the
// values 0 and 1. The check keeps out -1, which a combo box gives for no selection.
void SettingsController::setCashDrawerPinIndex(int index)
{
    if (index == 0 || index == 1)
        changeDraft({.cashDrawerPin = CashDrawerPin(index)});
}

QStringList SettingsController::customerDisplayLabels() const
{
    QStringList labels = QStringList{u"Off"_s} + m_screens.customerScreens();
    // A display unplugged for now stays chosen rather than silently turning off.
    const QString chosen = m_draft.customerDisplayScreen;
    // This also keeps a chosen screen that now shows the cashier's window, since customerScreens()
    // leaves that one out.
    if (!chosen.isEmpty() && !labels.contains(chosen))
        labels.append(chosen);
    return labels;
}

// An empty name means "Off", the first entry. Any other name is found, because
// customerDisplayLabels() appends the chosen one when it is missing.
int SettingsController::customerDisplayIndex() const
{
    const QString chosen = m_draft.customerDisplayScreen;
    return chosen.isEmpty() ? 0 : int(customerDisplayLabels().indexOf(chosen));
}

// "Off" is stored as an empty name, not as its label, so the wording can change without touching
// saved settings.
void SettingsController::setCustomerDisplayIndex(int index)
{
    const QStringList labels = customerDisplayLabels();
    if (index >= 0 && index < labels.size())
        changeDraft({.customerDisplayScreen = index == 0 ? QString() : labels[index]});
}

// A chosen screen that cannot be used is explained first, whatever else is connected; the hint
// about a second screen comes only after that. With a usable choice, or with "Off" and a free
// screen, the note is empty.
QString SettingsController::customerDisplayNote() const
{
    const QString chosen = m_draft.customerDisplayScreen;
    const QStringList available = m_screens.customerScreens();
    if (!chosen.isEmpty() && !available.contains(chosen)) {
        return chosen == m_screens.cashierScreen()
            ? u"%1 shows this window, so the customer display stays closed."_s.arg(chosen)
            : u"%1 is not connected: the customer display opens there once it is."_s.arg(chosen);
    }
    if (available.isEmpty())
        return u"Only one screen is connected. Connect a second screen for the customer display."_s;
    return {};
}

QStringList SettingsController::characterSetLabels() const
{
    QStringList labels;
    // Must follow the enum's own order, because setCharacterSetIndex() casts the index back and
    // takes cp1252 as the last value. A new set has to be added in both places.
    for (const PrinterCharacterSet set : {PrinterCharacterSet::utf8, PrinterCharacterSet::cp437,
             PrinterCharacterSet::cp858, PrinterCharacterSet::cp1252})
        labels << label(set);
    return labels;
}

void SettingsController::setCharacterSetIndex(int index)
{
    if (index >= 0 && index <= int(PrinterCharacterSet::cp1252))
        changeDraft({.characterSet = PrinterCharacterSet(index)});
}

QStringList SettingsController::printerTypeLabels() const
{
    QStringList labels;
    for (const PrinterKind &kind : printerKinds())
        labels.append(kind.label.toString());
    return labels;
}

// Labels and types come from the same printerKinds() table, so reordering it keeps this index
// right.
void SettingsController::setPrinterTypeIndex(int index)
{
    if (index >= 0 && index < int(printerKinds().size()))
        changeDraft({.printerType = printerKinds()[size_t(index)].type});
}

QString SettingsController::typeDescription() const
{
    return printerKind(m_draft.printerType).description.toString();
}

// With no further adapters found, a draft on COM12 gives nine entries, with COM12 at index 8. The
// draft's own port is added last, and duplicates and blanks are skipped.
QStringList SettingsController::comPorts() const
{
    QStringList ports;
    for (int port = 1; port <= kComPortCount; ++port)
        ports.append(u"COM"_s + QString::number(port));
    // Adapters numbered past COM8 and device paths come from the computer; a chosen port that is
    // unplugged for now still shows rather than passing for COM1.
    for (const QString &port : m_serialPorts + QStringList{m_draft.serialPort}) {
        if (!port.isEmpty() && !ports.contains(port))
            ports.append(port);
    }
    return ports;
}

// A blank port shows as the first entry.
int SettingsController::comPortIndex() const
{
    // indexOf() gives -1 for a blank port, which max() turns into 0; the draft itself stays blank
    // until a port is picked.
    return std::max(0, int(comPorts().indexOf(m_draft.serialPort)));
}

void SettingsController::setComPortIndex(int index)
{
    const QStringList ports = comPorts();
    if (index >= 0 && index < ports.size())
        changeDraft({.serialPort = ports[index]});
}

QStringList SettingsController::baudRates() const
{
    QStringList rates;
    for (const int rate : kSerialBaudRates)
        rates.append(QString::number(rate));
    return rates;
}

// A stored rate outside the list shows as the first entry, but stays in the draft until one is
// picked.
int SettingsController::baudRateIndex() const
{
    const auto *found
        = std::find(kSerialBaudRates.begin(), kSerialBaudRates.end(), m_draft.serialBaudRate);
    return found == kSerialBaudRates.end() ? 0 : int(found - kSerialBaudRates.begin());
}

// Picks from the table behind baudRates(), so an index means the same rate in both.
void SettingsController::setBaudRateIndex(int index)
{
    if (index >= 0 && index < int(kSerialBaudRates.size()))
        changeDraft({.serialBaudRate = kSerialBaudRates[size_t(index)]});
}

QStringList SettingsController::flowControlLabels() const
{
    return {label(SerialFlowControl::none), label(SerialFlowControl::hardware)};
}

void SettingsController::setFlowControlIndex(int index)
{
    if (index == 0 || index == 1)
        changeDraft({.serialFlowControl = SerialFlowControl(index)});
}

QString SettingsController::printerFieldLabel() const
{
    return m_draft.printerType == ReceiptPrinterType::usbEscPos ? u"Windows printer (USB thermal)"_s
                                                                : u"Installed printer"_s;
}

// The default entry is put first, and the index methods rely on it being at 0.
QStringList SettingsController::printerChoices() const
{
    QStringList choices{kDefaultPrinter};
    choices += m_printers;
    // A chosen printer that is not installed right now (switched off, renamed) still shows
    // rather than passing for the default one.
    const QString &chosen = m_draft.windowsPrinterName;
    if (!chosen.isEmpty() && !m_printers.contains(chosen))
        choices.append(chosen);
    return choices;
}

int SettingsController::printerChoiceIndex() const
{
    const QString &chosen = m_draft.windowsPrinterName;
    // The search starts at 1 to skip the default entry, so an installed printer that happens to
    // have the same name is not mistaken for it.
    return chosen.isEmpty() ? 0 : int(printerChoices().indexOf(chosen, 1));
}

// Entry 0 is stored as an empty name, which targetText() and printerChoiceIndex() read as the
// default printer.
void SettingsController::setPrinterChoiceIndex(int index)
{
    const QStringList choices = printerChoices();
    if (index >= 0 && index < choices.size())
        changeDraft({.windowsPrinterName = index == 0 ? QString() : choices[index]});
}

QStringList SettingsController::paperWidthLabels() const
{
    return {label(ReceiptPaperWidth::mm58), label(ReceiptPaperWidth::mm80)};
}

void SettingsController::setPaperWidthIndex(int index)
{
    if (index == 0 || index == 1)
        changeDraft({.paperWidth = ReceiptPaperWidth(index)});
}

QStringList SettingsController::copiesLabels() const
{
    return {u"1 copy"_s, u"2 copies"_s, u"3 copies"_s};
}

// Index 0 means one copy and index 2 means three, the highest that can be picked here.
void SettingsController::setCopiesIndex(int index)
{
    if (index >= 0 && index < 3)
        changeDraft({.copies = index + 1});
}

void SettingsController::setHeaderText(const QString &text)
{
    if (text == m_headerText)
        return;
    m_headerText = text;
    Q_EMIT changed();
}

void SettingsController::setHostText(const QString &text)
{
    if (text == m_hostText)
        return;
    m_hostText = text;
    Q_EMIT changed();
}

// Kept exactly as typed, even when it is no number yet; parsing waits for draftFromFields(), so
// the field is not rewritten under the user's hands. Equal text returns early, which saves a
// needless changed().
void SettingsController::setPortText(const QString &text)
{
    if (text == m_portText)
        return;
    m_portText = text;
    Q_EMIT changed();
}

void SettingsController::setFolderText(const QString &text)
{
    if (text == m_folderText)
        return;
    m_folderText = text;
    Q_EMIT changed();
}

QString SettingsController::previewText() const
{
    // Uses the header as typed, so the preview follows each edit before a save. The logo is left
    // empty here; its pictures are kept apart in m_logoPreviews.
    QString text = ReceiptFormatter::formatText(
        sampleReceipt(state().receiptHeader(m_headerText), {}), previewPaperMm());
    text.chop(1); // the last line feed would show as an empty line
    // Only printers that speak ESC/POS are sent encoded characters, so for other types the text
    // stays as formatted.
    if (!speaksEscPos())
        return text;
    // What the printer's character set makes of it: "?" where the page has no such character.
    return decodeFromPrinter(encodeForPrinter(text, m_draft.characterSet), m_draft.characterSet);
}

int SettingsController::previewColumns() const
{
    return receiptlayout::lineWidth(previewPaperMm());
}

// Both go in as one change, so no listener sees the new address with the old name.
void SettingsController::chooseBluetoothPrinter(const QString &address, const QString &name)
{
    changeDraft({.bluetoothAddress = address, .bluetoothDeviceName = name});
}

void SettingsController::refreshPrinters()
{
    launch(loadPrinters(), u"Could not list printers: "_s);
}

void SettingsController::save()
{
    launch(saveNow());
}

// Stores at once if nothing differs or a manager session is open; otherwise a supervisor must
// enter a PIN. Without a dialog host, or when the dialog yields no approver, nothing is stored and
// the draft stays as it was.
QCoro::Task<> SettingsController::saveNow()
{
    // Nothing changed needs nobody's approval; the hub's manager is approver enough.
    const PosTerminalSettings next = draftFromFields();
    if (next == state().settingsStore().settings() || state().session().hasManagerSession()) {
        store(next, std::nullopt);
        co_return;
    }
    QPointer self(this);
    if (!dialogs())
        co_return;
    // `next` was fixed before the dialog opened, so what gets approved is what gets stored, even
    // if a field changes meanwhile.
    const std::optional<Employee> approver = co_await dialogs()->showSupervisorPinDialog(state());
    if (approver && self)
        store(next, approver);
}

void SettingsController::store(
    const PosTerminalSettings &next, const std::optional<Employee> &approver)
{
    // Taken before the update, as the audit entry is the difference between this and what the
    // store holds afterwards.
    const PosTerminalSettings before = state().settingsStore().settings();
    try {
        state().settingsStore().update(next);
    } catch (const std::exception &e) {
        // Draft and fields are left untouched on failure, so the user's edits are still there for
        // another try.
        showNotice(u"Settings not saved: "_s + QString::fromUtf8(e.what()));
        return;
    }
    // The screen now shows what was stored: the port as read, the host and folder trimmed.
    m_draft = state().settingsStore().settings();
    // Saving without a real change adds no audit entry, though the notice still appears.
    if (const QStringList changed = changedSettingNames(before, m_draft); !changed.isEmpty()) {
        state().auditTrail().append(AuditKind::settingsChanged, state().operatorName(),
            approver ? std::optional(approver->fullName) : std::nullopt,
            u"Changed: "_s + changed.join(u", "_s)); // never throws
    }
    // Must follow the new m_draft: a port typed as "70000" now reads "65535".
    fillFields();
    showNotice(approver ? u"Settings saved, approved by %1."_s.arg(approver->fullName)
                        : u"Settings saved"_s);
    Q_EMIT changed();
}

void SettingsController::testPrint()
{
    launch(testPrintNow());
}

void SettingsController::start()
{
    refreshPrinters();
    launch(loadLogo());
}

// Only one listing runs at a time; a refresh during it ends at once. If the screen closes
// meanwhile, the result and any failure are dropped.
QCoro::Task<> SettingsController::loadPrinters()
{
    if (m_loadingPrinters)
        co_return;
    QPointer self(this);
    m_loadingPrinters = true;
    Q_EMIT changed();
    // The failure is held as a value first, so that m_loadingPrinters is reset before it is thrown
    // on; otherwise one failed listing would block later refreshes.
    const Caught<QStringList> listed = co_await caught(listOffTheInterfaceThread(m_listPrinters));
    if (!self)
        co_return;
    m_loadingPrinters = false;
    // After a failure the earlier list stays on offer.
    if (listed.value)
        m_printers = *listed.value;
    Q_EMIT changed();
    if (listed.failure)
        std::rethrow_exception(listed.failure);
}

QCoro::Task<> SettingsController::loadLogo()
{
    QPointer self(this);
    const QByteArray logo = co_await state().brandingStore().resolveLogoBytes();
    if (!self)
        co_return;
    // The printed raster depends on the paper width, so both are made up front and keyed by
    // millimetres; changing the width then needs no new encoding.
    for (const ReceiptPaperWidth width : {ReceiptPaperWidth::mm58, ReceiptPaperWidth::mm80})
        m_logoPreviews.insert(millimetres(width), printedLogoUrl(logo, millimetres(width)));
    Q_EMIT changed();
}

// Prints with the settings as they stand on screen, saved or not, so a printer can be tried before
// it is stored.
QCoro::Task<> SettingsController::testPrintNow()
{
    if (m_testing)
        co_return;
    QPointer self(this);
    const PosTerminalSettings settings = draftFromFields();
    if (settings.printerType == ReceiptPrinterType::disabled) {
        showNotice(u"Select a printer type to test printing."_s);
        co_return;
    }
    // Set after the check for disabled printing, whose early return would otherwise leave the flag
    // on and block later tests.
    m_testing = true;
    Q_EMIT changed();
    // failureOf() returns the failure instead of throwing, so m_testing is reset either way and
    // one notice reports the outcome.
    const Failure failed = co_await failureOf(printSampleCopies(
        state().brandingStore(), settings, state().receiptHeader(settings.receiptHeader)));
    if (!self)
        co_return;
    m_testing = false;
    Q_EMIT changed();
    showNotice(failed ? failureText(failed.error) : u"Test receipt sent to printer."_s);
}

// Fields not named in `changes` keep their draft values. The store is not touched, so an edit
// lasts only if it is saved.
void SettingsController::changeDraft(const PosTerminalSettingsChanges &changes)
{
    m_draft = m_draft.copyWith(changes);
    Q_EMIT changed();
}

// Overwrites whatever is typed, so call it only when m_draft is meant to win: at construction and
// after a successful store.
void SettingsController::fillFields()
{
    m_headerText = m_draft.receiptHeader;
    m_hostText = m_draft.networkHost;
    m_portText = QString::number(m_draft.networkPort);
    m_folderText = m_draft.fileOutputDirectory;
}
