import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvane.Pos

// The serial number of the unit being sold, scanned from its box or typed. While it is open
// its field is where scans go; Cancel (or Escape) adds nothing.
OrvaneDialog {
    id: dialog

    required property WindowDialogHost host
    readonly property Item scanField: serialField

    objectName: "serialNumberDialog"
    closePolicy: Popup.CloseOnEscape

    onOpened: {
        serialField.clear();
        serialField.forceActiveFocus();
    }
    onClosed: dialog.host.answerSerial("")

    Connections {
        target: dialog.host

        function onSerialAsked() {
            dialog.open();
        }

        function onSerialAnswered() {
            dialog.close();
        }
    }

    contentItem: ColumnLayout {
        implicitWidth: 380
        spacing: OrvaneTheme.space14

        DialogTitle {
            text: "Serial number"
        }

        Label {
            Layout.fillWidth: true
            text: "Scan or type the serial number of this " + dialog.host.serialProduct + "."
            color: OrvaneTheme.muted
            wrapMode: Text.WordWrap
        }

        OrvaneTextField {
            id: serialField

            objectName: "serialField"
            hint: "Serial number"
            Keys.onReturnPressed: dialog.host.answerSerial(text)
            Keys.onEnterPressed: dialog.host.answerSerial(text)
        }

        Label {
            objectName: "serialError"
            Layout.fillWidth: true
            visible: text.length > 0
            text: dialog.host.serialError
            color: OrvaneTheme.error
            wrapMode: Text.WordWrap
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: OrvaneTheme.space10

            OrvaneButton {
                objectName: "serialCancelButton"
                variant: OrvaneButton.Ghost
                text: "Cancel"
                onClicked: dialog.close()
            }

            OrvaneButton {
                objectName: "serialAddButton"
                text: "Add to cart"
                actionEnabled: serialField.text.trim().length > 0
                onClicked: dialog.host.answerSerial(serialField.text)
            }
        }
    }
}
