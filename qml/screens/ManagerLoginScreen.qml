import QtQuick
import QtQuick.Controls.Basic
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

    BrandMark {}

    OrvaneSectionTitle {
        title: "Manager sign in"
        subtitle: "Use your branch manager dashboard email and password."
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 6

        OrvaneFieldLabel {
            text: "EMAIL"
        }

        OrvaneTextField {
            objectName: "emailField"
            focus: true
            inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
            onTextChanged: controller.email = text
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 6

        OrvaneFieldLabel {
            text: "PASSWORD"
        }

        OrvaneTextField {
            objectName: "passwordField"
            echoMode: TextInput.Password
            inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
            onTextChanged: controller.password = text
        }
    }

    OrvaneButton {
        objectName: "managerSignInSubmit"
        fullWidth: true
        text: controller.signInLabel
        busy: controller.busy
        onClicked: controller.signIn()
    }

    UserErrorBanner {
        objectName: "managerSignInBanner"
        visible: AppState.errorMessage.length > 0
        title: "Sign in failed"
        message: AppState.errorMessage
    }

    OrvaneButton {
        objectName: "managerBackButton"
        Layout.alignment: Qt.AlignHCenter
        variant: OrvaneButton.Ghost
        text: controller.backLabel
        onClicked: controller.goBack()
    }
}
