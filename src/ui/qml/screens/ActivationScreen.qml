import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvane.Pos

// The first screen of a terminal that is not enrolled: the activation code issued for it.
OrvaneAuthShell {
    id: screen

    required property NoticeQueue notices
    required property DialogHost dialogs

    objectName: "activationScreen"
    focus: true

    ActivationController {
        id: controller

        notices: screen.notices
        dialogs: screen.dialogs
    }

    OrvaneAuthHeading {
        title: "Activate terminal"
        subtitle: "Enter the activation code the Orvane dashboard issued for this terminal. A code enrols one terminal, once, unless the back office issued it for more."
        banner.objectName: "activationBanner"
        banner.title: "Couldn't activate this terminal"
        banner.message: controller.bannerMessage
    }

    // In the form's flow: it stays until the terminal is enrolled again.
    UserErrorBanner {
        objectName: "recoveryBanner"
        Layout.fillWidth: true
        visible: controller.recoveryText.length > 0
        title: "This terminal's database was damaged"
        message: controller.recoveryText
        maximumLineCount: 8
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: OrvaneTheme.space6

        OrvaneFieldLabel {
            text: "STORE ACTIVATION CODE"
        }

        OrvaneTextField {
            id: codeField

            objectName: "activationCodeField"
            focus: true
            enabled: !controller.busy
            text: controller.code
            hint: "Enter code"
            horizontalAlignment: TextInput.AlignHCenter
            inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhNoPredictiveText
            implicitHeight: 64
            font.pixelSize: OrvaneTheme.displaySize
            font.weight: Font.DemiBold
            font.letterSpacing: 8
            onTextEdited: controller.edit(text)
            onAccepted: controller.submit()
        }

        Label {
            Layout.fillWidth: true
            text: "6 digits · one code per terminal"
            color: OrvaneTheme.muted
            font.pixelSize: OrvaneTheme.smallSize
        }
    }

    OrvaneButton {
        objectName: "activateButton"
        fullWidth: true
        text: controller.activateLabel
        busy: controller.busy
        onClicked: controller.submit()
    }

    OrvaneButton {
        objectName: "restoreButton"
        visible: controller.canRestore
        fullWidth: true
        variant: OrvaneButton.Outline
        text: "Download catalog and staff again"
        actionEnabled: !controller.busy
        onClicked: controller.restore()
    }

    RowLayout {
        objectName: "activationProgress"
        Layout.fillWidth: true
        visible: controller.progressText.length > 0
        spacing: OrvaneTheme.space10

        OrvaneSpinner {}

        Label {
            Layout.fillWidth: true
            text: controller.progressText
            color: OrvaneTheme.muted
            wrapMode: Text.WordWrap
        }
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: OrvaneTheme.outline
    }

    OrvaneButton {
        objectName: "managerSignInButton"
        Layout.alignment: Qt.AlignHCenter
        variant: OrvaneButton.Ghost
        text: "Branch manager sign in"
        actionEnabled: !controller.busy
        onClicked: controller.openManagerLogin()
    }
}
