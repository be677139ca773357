import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvane.Pos

// Nearby and paired Bluetooth printers: scan, pick one, connect. A connected (or paired)
// printer is reported through `selected` for the settings draft.
//
// Not "ComponentBehavior: Bound": Qt 6.4 will not let a Loader create a bound component.
ColumnLayout {
    id: picker

    required property NoticeQueue notices
    required property string savedAddress
    required property string savedName

    signal selected(string address, string name)

    objectName: "bluetoothPrinterPicker"
    spacing: OrvaneTheme.space10

    BluetoothPrinterPickerController {
        id: controller

        notices: picker.notices
        savedAddress: picker.savedAddress
        savedName: picker.savedName
        onSelected: (address, name) => picker.selected(address, name)
    }

    OrvaneFieldLabel {
        text: "Available device"
        wrapMode: Text.NoWrap
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: OrvaneTheme.space8

        OrvaneComboBox {
            id: chooser

            objectName: "bluetoothDeviceChooser"
            Layout.fillWidth: true
            model: controller.devices
            textRole: "name"
            valueRole: "id"
            currentIndex: controller.selectedIndex
            displayText: currentIndex >= 0 ? currentText : controller.hint
            enabled: !controller.scanning && !controller.connecting
            onActivated: index => controller.choose(index)

            delegate: ItemDelegate {
                id: entry

                required property int index
                required property var modelData

                width: chooser.width
                highlighted: chooser.highlightedIndex === index
                contentItem: RowLayout {
                    spacing: OrvaneTheme.space10

                    OrvaneIcon {
                        name: "printer"
                        size: 18
                        color: OrvaneTheme.muted
                    }

                    Label {
                        Layout.fillWidth: true
                        text: entry.modelData.name
                        color: OrvaneTheme.text
                        font: chooser.font
                        elide: Text.ElideRight
                    }
                }
                background: Rectangle {
                    color: entry.highlighted ? OrvaneTheme.highlightTint
                                             : OrvaneTheme.surface
                }
            }
        }

        OrvaneIconButton {
            objectName: "bluetoothScanIconButton"
            iconName: "search"
            tooltip: "Scan for printers"
            busy: controller.scanning
            actionEnabled: !controller.connecting
            onClicked: controller.scan()
        }
    }

    Label {
        objectName: "bluetoothAvailability"
        Layout.fillWidth: true
        text: controller.availability
        color: OrvaneTheme.muted
        font.pixelSize: OrvaneTheme.smallSize
        wrapMode: Text.WordWrap
    }

    OrvaneButton {
        objectName: "bluetoothScanButton"
        variant: OrvaneButton.Outline
        fullWidth: true
        iconName: "bluetooth"
        text: controller.scanning ? "Scanning…" : "Scan for printers"
        busy: controller.scanning
        actionEnabled: !controller.connecting
        onClicked: controller.scan()
    }

    RowLayout {
        objectName: "bluetoothUsing"
        Layout.fillWidth: true
        visible: controller.usingText.length > 0
        spacing: OrvaneTheme.space8

        OrvaneIcon {
            name: "check-circle"
            size: 18
            color: OrvaneTheme.good
        }

        Label {
            Layout.fillWidth: true
            text: controller.usingText
            color: OrvaneTheme.text
            font.weight: Font.Medium
            elide: Text.ElideRight
        }
    }

    OrvaneButton {
        objectName: "bluetoothConnectButton"
        visible: controller.canConnect
        fullWidth: true
        text: controller.connecting ? "Connecting…" : "Connect printer"
        busy: controller.connecting
        onClicked: controller.connectSelected()
    }

    Label {
        objectName: "bluetoothStatus"
        Layout.fillWidth: true
        visible: controller.status.length > 0
        text: controller.status
        color: OrvaneTheme.text
        font.pixelSize: OrvaneTheme.detailSize
        wrapMode: Text.WordWrap
    }

    Label {
        Layout.fillWidth: true
        text: "Shows nearby Bluetooth receipt printers and paired printers ready to use."
        color: OrvaneTheme.muted
        font.pixelSize: OrvaneTheme.smallSize
        wrapMode: Text.WordWrap
    }
}
