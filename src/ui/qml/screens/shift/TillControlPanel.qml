pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvane.Pos

// Opening the till with a counted float; while it is open, the locked float beside the cash
// counted for the close.
ShiftPanel {
    id: panel

    required property ShiftDrawerController controller
    readonly property bool open: controller.hasSession

    objectName: "tillControlPanel"
    title: open ? "Drawer float" : "Open till"
    subtitle: open ? "Opening float is locked for this session. Enter counted cash at close."
                   : "Enter the cash float in the drawer to start the shift."

    GridLayout {
        Layout.fillWidth: true
        columns: panel.open && width >= 480 ? 2 : 1
        columnSpacing: OrvaneTheme.space14
        rowSpacing: OrvaneTheme.space12

        ColumnLayout {
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.alignment: Qt.AlignTop
            spacing: OrvaneTheme.space6

            OrvaneFieldLabel {
                text: "Opening float (" + panel.controller.baseCurrency + ")"
            }

            MoneyField {
                objectName: "floatField"
                text: panel.controller.floatText
                readOnly: panel.open
                onTextEdited: panel.controller.floatText = text
                onAccepted: if (!panel.open && !panel.controller.busy) panel.controller.openTill()
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.alignment: Qt.AlignTop
            visible: panel.open
            spacing: OrvaneTheme.space6

            OrvaneFieldLabel {
                text: "Counted cash in drawer (" + panel.controller.baseCurrency + ")"
            }

            MoneyField {
                objectName: "countedField"
                text: panel.controller.countedText
                onTextEdited: panel.controller.countedText = text
            }
        }

        // Every other currency the drawer held this session is counted on its own.
        Repeater {
            model: panel.controller.otherCounts

            delegate: ColumnLayout {
                id: count

                required property var modelData

                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.alignment: Qt.AlignTop
                spacing: OrvaneTheme.space6

                OrvaneFieldLabel {
                    text: "Counted cash in drawer (" + count.modelData.currency + ")"
                }

                MoneyField {
                    objectName: "countedField" + count.modelData.currency
                    placeholderText: "0.00"
                    onTextEdited: panel.controller.setOtherCountedText(count.modelData.currency, text)
                }
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        visible: !panel.open
        spacing: OrvaneTheme.space12

        OrvaneButton {
            objectName: "openTillButton"
            text: panel.controller.busy ? "Opening…" : "Open till"
            iconName: panel.controller.busy ? "" : "lock-open"
            actionEnabled: !panel.controller.busy
            onClicked: panel.controller.openTill()
        }

        OrvaneSpinner {
            visible: panel.controller.busy
        }

        Item {
            Layout.fillWidth: true
        }
    }
}
