import QtQuick
import QtQuick.Layouts
import Orvane.Pos

// The branch manager signs in with their back-office e-mail and password.
OrvaneAuthShell {
    id: screen

    required property NoticeQueue notices
    required property DialogHost dialogs

    objectName: "managerLoginScreen"
    focus: true

    ManagerLoginController {
        id: controller

        notices: screen.notices
        dialogs: screen.dialogs
    }

    OrvaneAuthHeading {
        title: "Manager sign in"
        subtitle: "Use your branch manager dashboard email and password."
        banner.objectName: "managerSignInBanner"
        banner.title: "Sign in failed"
        banner.message: AppState.errorMessage
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: OrvaneTheme.space6

        OrvaneFieldLabel {
            text: "EMAIL"
        }

        OrvaneTextField {
            objectName: "emailField"
            focus: true
            inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
            onTextChanged: controller.email = text
            onAccepted: controller.signIn()
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: OrvaneTheme.space6

        OrvaneFieldLabel {
            text: "PASSWORD"
        }

        OrvaneTextField {
            objectName: "passwordField"
            echoMode: TextInput.Password
            inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
            onTextChanged: controller.password = text
            onAccepted: controller.signIn()
        }
    }

    OrvaneButton {
        objectName: "managerSignInSubmit"
        fullWidth: true
        text: controller.signInLabel
        busy: controller.busy
        onClicked: controller.signIn()
    }

    OrvaneButton {
        objectName: "managerBackButton"
        Layout.alignment: Qt.AlignHCenter
        variant: OrvaneButton.Ghost
        text: controller.backLabel
        onClicked: controller.goBack()
    }
}
