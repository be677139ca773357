import QtQuick
import QtQuick.Layouts
import Orvane.Pos

// The target device of the chosen printer type, then paper, copies and the receipt header.
//
// Not "ComponentBehavior: Bound": Qt 6.4 will not let a Loader create a bound component.
ColumnLayout {
    id: fields

    required property SettingsController controller
    required property NoticeQueue notices
    // The card's width for its rows, given by the screen.
    required property real rowWidth
    // Pairs of fields stand side by side when there is room for both; each takes half the row,
    // whatever its content asks for.
    readonly property bool pairs: rowWidth >= 520
    readonly property real pairWidth: pairs ? (rowWidth - 14) / 2 : rowWidth
    readonly property string type: controller.printerType

    spacing: OrvaneTheme.space16

    GridLayout {
        Layout.fillWidth: true
        visible: fields.type === "networkEscPos"
        columns: fields.pairs ? 2 : 1
        columnSpacing: OrvaneTheme.space14
        rowSpacing: OrvaneTheme.space16

        SettingsField {
            Layout.row: 0
            Layout.column: 0
            Layout.preferredWidth: fields.pairWidth
            label: "Printer IP or hostname"

            OrvaneTextField {
                objectName: "hostField"
                hint: "192.168.1.50"
                text: fields.controller.hostText
                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                onTextEdited: fields.controller.hostText = text
            }
        }

        SettingsField {
            Layout.row: fields.pairs ? 0 : 1
            Layout.column: fields.pairs ? 1 : 0
            Layout.preferredWidth: fields.pairWidth
            label: "Port"
            helper: "Default: 9100"

            OrvaneTextField {
                objectName: "portField"
                text: fields.controller.portText
                inputMethodHints: Qt.ImhDigitsOnly
                onTextEdited: fields.controller.portText = text
            }
        }
    }

    // The port on a row of its own (device paths are long), then the line's speed beside its
    // flow control.
    GridLayout {
        Layout.fillWidth: true
        visible: fields.type === "serialEscPos"
        columns: fields.pairs ? 2 : 1
        columnSpacing: OrvaneTheme.space14
        rowSpacing: OrvaneTheme.space16

        SettingsField {
            Layout.row: 0
            Layout.column: 0
            Layout.columnSpan: fields.pairs ? 2 : 1
            Layout.preferredWidth: fields.rowWidth
            label: "COM port"

            OrvaneComboBox {
                objectName: "comPortChooser"
                Layout.fillWidth: true
                model: fields.controller.comPorts
                currentIndex: fields.controller.comPortIndex
                onActivated: index => fields.controller.comPortIndex = index
            }
        }

        SettingsField {
            Layout.row: 1
            Layout.column: 0
            Layout.preferredWidth: fields.pairWidth
            label: "Baud rate"

            OrvaneComboBox {
                objectName: "baudRateChooser"
                Layout.fillWidth: true
                model: fields.controller.baudRates
                currentIndex: fields.controller.baudRateIndex
                onActivated: index => fields.controller.baudRateIndex = index
            }
        }

        SettingsField {
            Layout.row: fields.pairs ? 1 : 2
            Layout.column: fields.pairs ? 1 : 0
            Layout.preferredWidth: fields.pairWidth
            label: "Flow control"

            OrvaneComboBox {
                objectName: "flowControlChooser"
                Layout.fillWidth: true
                model: fields.controller.flowControlLabels
                currentIndex: fields.controller.flowControlIndex
                onActivated: index => fields.controller.flowControlIndex = index
            }
        }
    }

    // Made only while Bluetooth is chosen: the picker scans as soon as it exists.
    Loader {
        Layout.fillWidth: true
        active: fields.type === "bluetoothEscPos"
        visible: active
        sourceComponent: pickerComponent
    }

    Component {
        id: pickerComponent

        BluetoothPrinterPicker {
            notices: fields.notices
            savedAddress: fields.controller.bluetoothAddress
            savedName: fields.controller.bluetoothName
            onSelected: (address, name) => fields.controller.chooseBluetoothPrinter(address, name)
        }
    }

    SettingsField {
        visible: fields.type === "windowsSystem" || fields.type === "usbEscPos"
        label: fields.controller.printerFieldLabel

        RowLayout {
            Layout.fillWidth: true
            spacing: OrvaneTheme.space8

            OrvaneComboBox {
                objectName: "systemPrinterChooser"
                Layout.fillWidth: true
                model: fields.controller.printerChoices
                currentIndex: fields.controller.printerChoiceIndex
                enabled: !fields.controller.loadingPrinters
                onActivated: index => fields.controller.printerChoiceIndex = index
            }

            OrvaneIconButton {
                objectName: "printerListRefreshButton"
                iconName: "refresh"
                tooltip: "Refresh printer list"
                busy: fields.controller.loadingPrinters
                onClicked: fields.controller.refreshPrinters()
            }
        }
    }

    SettingsField {
        visible: fields.type === "fileReceipt"
        label: "Receipt folder (optional)"
        helper: "Leave blank to save under Documents/OrvaneReceipts"

        OrvaneTextField {
            objectName: "folderField"
            text: fields.controller.folderText
            onTextEdited: fields.controller.folderText = text
        }
    }

    GridLayout {
        Layout.fillWidth: true
        columns: fields.pairs && fields.controller.usesThermalPaper ? 2 : 1
        columnSpacing: OrvaneTheme.space14
        rowSpacing: OrvaneTheme.space16

        SettingsField {
            Layout.row: 0
            Layout.column: 0
            Layout.preferredWidth: fields.pairWidth
            visible: fields.controller.usesThermalPaper
            label: "Paper width"

            OrvaneComboBox {
                objectName: "paperWidthChooser"
                Layout.fillWidth: true
                model: fields.controller.paperWidthLabels
                currentIndex: fields.controller.paperWidthIndex
                onActivated: index => fields.controller.paperWidthIndex = index
            }
        }

        SettingsField {
            Layout.row: fields.pairs || !fields.controller.usesThermalPaper ? 0 : 1
            Layout.column: fields.pairs && fields.controller.usesThermalPaper ? 1 : 0
            Layout.preferredWidth: fields.controller.usesThermalPaper ? fields.pairWidth : fields.rowWidth
            label: "Copies per sale"

            OrvaneComboBox {
                objectName: "copiesChooser"
                Layout.fillWidth: true
                model: fields.controller.copiesLabels
                currentIndex: fields.controller.copiesIndex
                onActivated: index => fields.controller.copiesIndex = index
            }
        }
    }

    SettingsField {
        visible: fields.controller.speaksEscPos
        label: "Character set"
        helper: "A code page for printers without UTF-8; characters outside it print as ?"

        OrvaneComboBox {
            objectName: "characterSetChooser"
            Layout.fillWidth: true
            model: fields.controller.characterSetLabels
            currentIndex: fields.controller.characterSetIndex
            onActivated: index => fields.controller.characterSetIndex = index
        }
    }

    SettingsField {
        label: "Receipt header"
        helper: "Leave blank to use store name from activation"

        OrvaneTextField {
            objectName: "headerField"
            hint: fields.controller.headerHint
            text: fields.controller.headerText
            onTextEdited: fields.controller.headerText = text
        }
    }
}
