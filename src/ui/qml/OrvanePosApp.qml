import QtQuick
import QtQuick.Controls.Basic
import Orvane.Pos

// The root window: exactly one screen, chosen by the terminal's stage, in the palette the
// settings choose; the window's notices and dialogs; the update check after the first frame.
//
// Not "ComponentBehavior: Bound": Qt 6.4 will not let a Loader or StackView create a
// bound component.
ApplicationWindow {
    id: window

    // main() fits the window to its screen.
    minimumWidth: 800
    minimumHeight: 560
    visible: true
    title: "Orvane Rurore"
    color: OrvaneTheme.page
    font.family: OrvaneTheme.fontFamily
    font.pixelSize: OrvaneTheme.bodySize

    // The Basic controls (pop-ups, scroll bars, tooltips) take their colours from here.
    palette.window: OrvaneTheme.page
    palette.windowText: OrvaneTheme.text
    palette.base: OrvaneTheme.surface
    palette.text: OrvaneTheme.text
    palette.button: OrvaneTheme.secondarySurface
    palette.buttonText: OrvaneTheme.text
    palette.highlight: OrvaneTheme.accent
    palette.highlightedText: OrvaneTheme.textOnAccent
    palette.placeholderText: OrvaneTheme.muted
    palette.toolTipBase: OrvaneTheme.text
    palette.toolTipText: OrvaneTheme.page
    palette.mid: OrvaneTheme.muted
    palette.dark: OrvaneTheme.muted

    AppRootController {
        id: root

        dialogs: dialogHost
        notices: noticeQueue
    }

    Binding {
        target: OrvaneTheme
        property: "dark"
        value: root.darkTheme
    }

    Connections {
        id: firstFrame

        target: window

        function onFrameSwapped() {
            firstFrame.enabled = false;
            OrvaneTheme.animated = true; // the start-up palette appears at once
            root.frameShown();
        }
    }

    NoticeQueue {
        id: noticeQueue
    }

    // The signed-in shell's scan target, or the serial prompt's field while it is open;
    // undefined on the screens that read the keyboard themselves (the sign-in pads), where scans
    // are not looked for.
    // qmllint disable type
    readonly property var scanTarget: serialDialog.opened ? serialDialog.scanField
                                    : screenLoader.item ? screenLoader.item.scanTarget : undefined
    // qmllint enable type

    ScanDetector {
        window: window
        notices: noticeQueue
        active: window.scanTarget !== undefined
        target: window.scanTarget ?? null
    }

    WindowDialogHost {
        id: dialogHost
    }

    CustomerDisplayController {
        id: customerFacing

        cashierWindow: window
    }

    // The window facing the customer, filling the screen the settings name; never the cashier's.
    Loader {
        active: customerFacing.screenIndex >= 0
        sourceComponent: CustomerDisplayWindow {
            controller: customerFacing
            screen: Qt.application.screens[customerFacing.screenIndex] // qmllint disable type
            // Where the system activates it all the same (on showing it), the cashier's window
            // takes the keyboard back at once.
            onActiveChanged: if (active)
                window.requestActivate()
        }
    }

    Loader {
        id: screenLoader

        objectName: "screenLoader"
        anchors.fill: parent
        focus: true
        sourceComponent: ({
                loading: loadingPage,
                activation: activationPage,
                login: loginPage,
                shell: shellPage,
                managerLogin: managerLoginPage,
                managerHub: managerHubPage
            })[root.screen]
    }

    NoticeBar {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: OrvaneTheme.space24
        queue: noticeQueue
    }

    ConfirmDialog {
        host: dialogHost
    }

    SupervisorPinDialog {
        host: dialogHost
    }

    PaymentDialog {
        host: dialogHost
    }

    SerialNumberDialog {
        id: serialDialog

        host: dialogHost
    }

    Component {
        id: loadingPage

        Item {
            objectName: "loadingPage"

            OrvaneSpinner {
                anchors.centerIn: parent
                size: 40
                stroke: 3
            }
        }
    }

    Component {
        id: activationPage

        ActivationScreen {
            notices: noticeQueue
            dialogs: dialogHost
        }
    }

    Component {
        id: loginPage

        LoginScreen {
            notices: noticeQueue
            dialogs: dialogHost
        }
    }

    Component {
        id: shellPage

        PosTerminalShell {
            notices: noticeQueue
            dialogs: dialogHost
            customerDisplay: customerFacing
        }
    }

    Component {
        id: managerLoginPage

        ManagerLoginScreen {
            notices: noticeQueue
            dialogs: dialogHost
        }
    }

    Component {
        id: managerHubPage

        ManagerHubScreen {
            notices: noticeQueue
            dialogs: dialogHost
        }
    }
}
