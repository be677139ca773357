#pragma once

// The terminal's device settings: a draft of the stored printer settings that every choice on
// the screen changes at once, four text fields that join it only when saving or test-printing,
// the rail that describes the draft beside the terminal's identity, and a preview of the test
// receipt as the draft would lay it out.

#include "sample_receipt.h"
#include "screens/screen_controller.h"
#include "screens/screen_list.h"
#include "services/pos_settings.h"
#include "services/printer_platform.h"

#include <QHash>
#include <QStringList>
#include <QVariant>

#include <functional>

class SettingsController : public ScreenController
{
    Q_OBJECT
    QML_ELEMENT

    // The rail.
    Q_PROPERTY(bool printingOff READ printingOff NOTIFY changed)
    Q_PROPERTY(QString headline READ headline NOTIFY changed)
    Q_PROPERTY(QString typeLabel READ typeLabel NOTIFY changed)
    Q_PROPERTY(QString targetText READ targetText NOTIFY changed)
    Q_PROPERTY(QString autoPrintText READ autoPrintText NOTIFY changed)
    // [{icon, label, value, monospace}] in the order shown.
    Q_PROPERTY(QVariantList identityRows READ identityRows NOTIFY changed)

    // The printer type and its connection.
    Q_PROPERTY(bool autoPrint READ autoPrint WRITE setAutoPrint NOTIFY changed)
    Q_PROPERTY(QStringList printerTypeLabels READ printerTypeLabels CONSTANT)
    Q_PROPERTY(int printerTypeIndex READ printerTypeIndex WRITE setPrinterTypeIndex NOTIFY changed)
    // The type's stored name ("networkEscPos", …), which decides the fields shown.
    Q_PROPERTY(QString printerType READ printerType NOTIFY changed)
    Q_PROPERTY(QString typeDescription READ typeDescription NOTIFY changed)
    Q_PROPERTY(bool usesThermalPaper READ usesThermalPaper NOTIFY changed)
    // COM1 to COM8, the other ports the computer reports, and the chosen one while unplugged.
    Q_PROPERTY(QStringList comPorts READ comPorts NOTIFY changed)
    Q_PROPERTY(int comPortIndex READ comPortIndex WRITE setComPortIndex NOTIFY changed)
    Q_PROPERTY(QStringList baudRates READ baudRates CONSTANT)
    Q_PROPERTY(int baudRateIndex READ baudRateIndex WRITE setBaudRateIndex NOTIFY changed)
    Q_PROPERTY(QStringList flowControlLabels READ flowControlLabels CONSTANT)
    Q_PROPERTY(int flowControlIndex READ flowControlIndex WRITE setFlowControlIndex NOTIFY changed)
    Q_PROPERTY(QString printerFieldLabel READ printerFieldLabel NOTIFY changed)
    // "Default system printer", then the installed printers.
    Q_PROPERTY(QStringList printerChoices READ printerChoices NOTIFY changed)
    Q_PROPERTY(
        int printerChoiceIndex READ printerChoiceIndex WRITE setPrinterChoiceIndex NOTIFY changed)
    Q_PROPERTY(bool loadingPrinters READ loadingPrinters NOTIFY changed)
    Q_PROPERTY(QString bluetoothAddress READ bluetoothAddress NOTIFY changed)
    Q_PROPERTY(QString bluetoothName READ bluetoothName NOTIFY changed)
    Q_PROPERTY(QStringList paperWidthLabels READ paperWidthLabels CONSTANT)
    Q_PROPERTY(int paperWidthIndex READ paperWidthIndex WRITE setPaperWidthIndex NOTIFY changed)
    Q_PROPERTY(QStringList copiesLabels READ copiesLabels CONSTANT)
    Q_PROPERTY(int copiesIndex READ copiesIndex WRITE setCopiesIndex NOTIFY changed)
    Q_PROPERTY(QString headerHint READ headerHint NOTIFY changed)
    // An ESC/POS printer has a cash drawer port and a character set; the preview shows the text
    // as it will print.
    Q_PROPERTY(bool speaksEscPos READ speaksEscPos NOTIFY changed)
    Q_PROPERTY(QStringList characterSetLabels READ characterSetLabels CONSTANT)
    Q_PROPERTY(
        int characterSetIndex READ characterSetIndex WRITE setCharacterSetIndex NOTIFY changed)
    Q_PROPERTY(bool openCashDrawer READ openCashDrawer WRITE setOpenCashDrawer NOTIFY changed)
    Q_PROPERTY(QStringList cashDrawerPinLabels READ cashDrawerPinLabels CONSTANT)
    Q_PROPERTY(
        int cashDrawerPinIndex READ cashDrawerPinIndex WRITE setCashDrawerPinIndex NOTIFY changed)
    // "Off", then the screens other than the cashier's by name (and the chosen one while
    // unplugged).
    Q_PROPERTY(QStringList customerDisplayLabels READ customerDisplayLabels NOTIFY changed)
    Q_PROPERTY(int customerDisplayIndex READ customerDisplayIndex WRITE setCustomerDisplayIndex
            NOTIFY changed)
    // Why the display is not shown (one screen only, the chosen one unplugged), or empty.
    Q_PROPERTY(QString customerDisplayNote READ customerDisplayNote NOTIFY changed)

    // The text fields, as typed.
    Q_PROPERTY(QString headerText READ headerText WRITE setHeaderText NOTIFY changed)
    Q_PROPERTY(QString hostText READ hostText WRITE setHostText NOTIFY changed)
    Q_PROPERTY(QString portText READ portText WRITE setPortText NOTIFY changed)
    Q_PROPERTY(QString folderText READ folderText WRITE setFolderText NOTIFY changed)

    Q_PROPERTY(bool testing READ testing NOTIFY changed)

    // The test receipt laid out for the draft's paper width, with the typed header.
    Q_PROPERTY(QString previewText READ previewText NOTIFY changed)
    Q_PROPERTY(int previewColumns READ previewColumns NOTIFY changed)
    Q_PROPERTY(int previewPaperMm READ previewPaperMm NOTIFY changed)
    // A data URL of the logo as printed, one pixel per printer dot; empty without a logo.
    Q_PROPERTY(QString previewLogo READ previewLogo NOTIFY changed)
    Q_PROPERTY(int dotsPerCharacter READ dotsPerCharacter CONSTANT)

public:
    // Installed printer names; may block, so it runs off the interface thread.
    using PrinterLister = std::function<QStringList()>;

    explicit SettingsController(QObject *parent = nullptr);
    explicit SettingsController(AppState &state, PrinterLister listPrinters = &listSystemPrinters,
        ScreenList &screens = SystemScreenList::instance(), QObject *parent = nullptr);

    const PosTerminalSettings &draft() const { return m_draft; }
    // The draft with the four fields: header as typed, host and folder trimmed, the port read as
    // a whole number (9100 when it is none) within 1..65535.
    PosTerminalSettings draftFromFields() const;

    bool printingOff() const { return m_draft.printerType == ReceiptPrinterType::disabled; }
    QString headline() const;
    QString typeLabel() const { return printerKind(m_draft.printerType).label.toString(); }
    QString targetText() const;
    QString autoPrintText() const;
    QVariantList identityRows() const;

    bool autoPrint() const { return m_draft.autoPrintReceipts; }
    void setAutoPrint(bool on);
    bool openCashDrawer() const { return m_draft.openCashDrawer; }
    void setOpenCashDrawer(bool on);
    QStringList cashDrawerPinLabels() const;
    int cashDrawerPinIndex() const { return int(m_draft.cashDrawerPin); }
    void setCashDrawerPinIndex(int index);
    QStringList customerDisplayLabels() const;
    int customerDisplayIndex() const;
    void setCustomerDisplayIndex(int index);
    QString customerDisplayNote() const;
    bool speaksEscPos() const { return printerKind(m_draft.printerType).escPos; }
    QStringList characterSetLabels() const;
    int characterSetIndex() const { return int(m_draft.characterSet); }
    void setCharacterSetIndex(int index);
    QStringList printerTypeLabels() const;
    int printerTypeIndex() const { return int(m_draft.printerType); }
    void setPrinterTypeIndex(int index);
    QString printerType() const { return storedName(m_draft.printerType); }
    QString typeDescription() const;
    bool usesThermalPaper() const { return printerKind(m_draft.printerType).thermalRoll; }
    QStringList comPorts() const;
    int comPortIndex() const;
    void setComPortIndex(int index);
    QStringList baudRates() const;
    int baudRateIndex() const;
    void setBaudRateIndex(int index);
    QStringList flowControlLabels() const;
    int flowControlIndex() const { return int(m_draft.serialFlowControl); }
    void setFlowControlIndex(int index);
    QString printerFieldLabel() const;
    QStringList printerChoices() const;
    int printerChoiceIndex() const;
    void setPrinterChoiceIndex(int index);
    bool loadingPrinters() const { return m_loadingPrinters; }
    QString bluetoothAddress() const { return m_draft.bluetoothAddress; }
    QString bluetoothName() const { return m_draft.bluetoothDeviceName; }
    QStringList paperWidthLabels() const;
    int paperWidthIndex() const { return int(m_draft.paperWidth); }
    void setPaperWidthIndex(int index);
    QStringList copiesLabels() const;
    int copiesIndex() const { return m_draft.copies - 1; }
    void setCopiesIndex(int index);
    QString headerHint() const { return state().receiptHeader(m_draft.receiptHeader); }

    QString headerText() const { return m_headerText; }
    void setHeaderText(const QString &text);
    QString hostText() const { return m_hostText; }
    void setHostText(const QString &text);
    QString portText() const { return m_portText; }
    void setPortText(const QString &text);
    QString folderText() const { return m_folderText; }
    void setFolderText(const QString &text);

    bool testing() const { return m_testing; }

    QString previewText() const;
    int previewColumns() const;
    int previewPaperMm() const { return millimetres(m_draft.paperWidth); }
    QString previewLogo() const { return m_logoPreviews.value(previewPaperMm()); }
    int dotsPerCharacter() const { return receiptDotsPerCharacter; }

    // The Bluetooth picker's choice joins the draft.
    Q_INVOKABLE void chooseBluetoothPrinter(const QString &address, const QString &name);
    Q_INVOKABLE void refreshPrinters();
    // At the register a supervisor or manager approves with a PIN first; the manager hub's
    // signed-in manager saves at once.
    Q_INVOKABLE void save();
    Q_INVOKABLE void testPrint();

    void start() override;
    // Resolves once saved, refused or cancelled, for tests.
    QCoro::Task<> saveNow();
    QCoro::Task<> testPrintNow();

Q_SIGNALS:
    void changed();

private:
    // Stores the settings and records who changed which of them.
    void store(const PosTerminalSettings &next, const std::optional<Employee> &approver);
    QCoro::Task<> loadPrinters();
    QCoro::Task<> loadLogo();
    void changeDraft(const PosTerminalSettingsChanges &changes);
    void fillFields();

    PrinterLister m_listPrinters;
    ScreenList &m_screens;
    PosTerminalSettings m_draft;
    QString m_headerText;
    QString m_hostText;
    QString m_portText;
    QString m_folderText;
    QStringList m_printers;
    QStringList m_serialPorts;
    bool m_loadingPrinters = false;
    bool m_testing = false;
    QHash<int, QString> m_logoPreviews; // by paper width in millimetres
};
