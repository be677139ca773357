import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvane.Pos

// The cashier sign-in: pick a cashier, type the PIN on the pad or the keyboard.
OrvaneAuthShell {
    id: screen

    required property NoticeQueue notices
    required property DialogHost dialogs

    // While the pad shakes off a wrong PIN.
    readonly property bool shaking: shake.running

    objectName: "loginScreen"
    focus: true

    // Key-down only: repeats are refused by the controller.
    Keys.onPressed: event => event.accepted = controller.pressKey(event.key, event.isAutoRepeat)

    LoginController {
        id: controller

        notices: screen.notices
        dialogs: screen.dialogs
        onShake: shake.restart()
    }

    OrvaneAuthHeading {
        title: "Cashier sign in"
        banner.objectName: "signInBanner"
        banner.title: "Sign in failed"
        banner.message: AppState.errorMessage
    }

    Label {
        objectName: "storeName"
        Layout.fillWidth: true
        visible: controller.storeName.length > 0
        text: controller.storeName
        color: OrvaneTheme.muted
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
    }

    Label {
        objectName: "noCashiersText"
        Layout.fillWidth: true
        visible: controller.cashiers.length === 0
        text: "No cashiers on this terminal yet. Add staff in the web dashboard (Staff & PINs), then tap refresh."
        color: OrvaneTheme.muted
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: chooserRow.implicitHeight + 24
        radius: OrvaneTheme.radius
        color: OrvaneTheme.secondarySurface

        RowLayout {
            id: chooserRow

            x: 12
            y: 12
            width: parent.width - 24
            spacing: OrvaneTheme.space8

            ColumnLayout {
                Layout.fillWidth: true
                spacing: OrvaneTheme.space6

                OrvaneFieldLabel {
                    text: "CASHIER"
                }

                OrvaneComboBox {
                    objectName: "cashierChooser"
                    Layout.fillWidth: true
                    model: controller.cashiers
                    textRole: "name"
                    valueRole: "id"
                    enabled: controller.cashiers.length > 0
                    currentIndex: controller.selectedIndex
                    displayText: controller.cashiers.length > 0 ? currentText : "No cashiers yet"
                    onActivated: index => controller.select(index)
                }
            }

            OrvaneIconButton {
                objectName: "refreshCashiersButton"
                Layout.alignment: Qt.AlignBottom
                implicitWidth: 48
                implicitHeight: 48 // level with the chooser
                iconName: "refresh"
                tooltip: "Refresh cashiers"
                busy: controller.refreshing
                onClicked: controller.refreshCashiers()
            }
        }
    }

    Item {
        id: padHolder

        // Where the shake has moved the pad to.
        property real shakeOffset: 0

        Layout.fillWidth: true
        implicitHeight: pinPad.implicitHeight

        PinPad {
            id: pinPad

            objectName: "pinPad"
            x: padHolder.shakeOffset
            width: padHolder.width
            enabled: !controller.pinLocked
            pin: controller.pin
            pinLength: controller.pinLength
            onDigit: value => controller.appendDigit(value)
            onBackspace: controller.backspace()
        }

        // 400 ms in the ratio 1:2:2:1.
        SequentialAnimation {
            id: shake

            NumberAnimation { target: padHolder; property: "shakeOffset"; from: 0; to: -10; duration: 67 }
            NumberAnimation { target: padHolder; property: "shakeOffset"; from: -10; to: 10; duration: 133 }
            NumberAnimation { target: padHolder; property: "shakeOffset"; from: 10; to: -6; duration: 133 }
            NumberAnimation { target: padHolder; property: "shakeOffset"; from: -6; to: 0; duration: 67 }
        }
    }

    Label {
        objectName: "pinLockText"
        Layout.fillWidth: true
        visible: controller.pinLocked
        text: controller.pinLockText
        color: OrvaneTheme.error
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
    }

    OrvaneButton {
        objectName: "signInButton"
        fullWidth: true
        text: "Sign in"
        actionEnabled: controller.canSignIn
        busy: controller.signingIn
        onClicked: controller.signIn()
    }

    OrvaneButton {
        objectName: "managerSignInButton"
        Layout.alignment: Qt.AlignHCenter
        variant: OrvaneButton.Ghost
        text: "Branch manager sign in"
        onClicked: controller.openManagerLogin()
    }

    OrvaneButton {
        objectName: "resetTerminalButton"
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: -OrvaneTheme.space12 // the two ghost buttons read as one group
        variant: OrvaneButton.Ghost
        text: "Reset terminal"
        onClicked: controller.resetTerminal()
    }
}
