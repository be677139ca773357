import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvane.Pos

// A supervisor's or manager's PIN approves the action waiting behind it. A tap outside does
// not close it; Cancel (or Escape) answers with nobody.
OrvaneDialog {
    id: dialog

    required property WindowDialogHost host
    readonly property SupervisorPinController pin: host.supervisor

    objectName: "supervisorPinDialog"
    closePolicy: Popup.CloseOnEscape

    onOpened: keys.forceActiveFocus()
    onClosed: dialog.host.cancelSupervisor()

    Connections {
        target: dialog.host

        function onSupervisorAsked() {
            dialog.open();
        }

        function onSupervisorAnswered() {
            dialog.close();
        }
    }

    contentItem: ColumnLayout {
        id: keys

        implicitWidth: 320
        spacing: OrvaneTheme.space14
        focus: true
        Keys.onPressed: event => event.accepted = dialog.pin.pressKey(event.key, event.isAutoRepeat)

        DialogTitle {
            text: "Supervisor approval"
        }

        Label {
            Layout.fillWidth: true
            text: "A manager or supervisor must enter their PIN to continue."
            color: OrvaneTheme.muted
            wrapMode: Text.WordWrap
        }

        PinPad {
            objectName: "supervisorPinPad"
            Layout.fillWidth: true
            enabled: !dialog.pin.locked
            pin: dialog.pin.pin
            pinLength: 4
            onDigit: value => dialog.pin.appendDigit(value)
            onBackspace: dialog.pin.backspace()
        }

        // The refusal and the check take turns in one line's room: the pad must not move
        // under the fingers as they come and go.
        Item {
            Layout.fillWidth: true
            implicitHeight: Math.max(pinError.implicitHeight, checking.implicitHeight)

            Label {
                id: pinError

                objectName: "supervisorPinError"
                width: parent.width
                anchors.verticalCenter: parent.verticalCenter
                visible: text.length > 0
                text: dialog.pin.errorText
                color: OrvaneTheme.error
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
            }

            OrvaneSpinner {
                id: checking

                anchors.centerIn: parent
                visible: dialog.pin.verifying
            }
        }

        OrvaneButton {
            objectName: "supervisorCancelButton"
            Layout.alignment: Qt.AlignRight
            variant: OrvaneButton.Ghost
            text: "Cancel"
            actionEnabled: !dialog.pin.verifying
            onClicked: dialog.close()
        }
    }
}
