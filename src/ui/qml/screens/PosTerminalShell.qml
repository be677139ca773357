import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvane.Pos

// The signed-in cashier's frame: header, sidebar of sections, and the selected section.
//
// Not "ComponentBehavior: Bound": Qt 6.4 will not let a Loader or StackView create a
// bound component.
Rectangle {
    id: shell

    required property NoticeQueue notices
    required property DialogHost dialogs
    // The window facing the customer follows this session's cart.
    required property CustomerDisplayController customerDisplay

    objectName: "posTerminalShell"
    color: OrvaneTheme.page
    focus: true

    // Where the section shown takes scans; none for sections without a scan target.
    readonly property Item scanTarget: sectionStack.currentItem ? sectionStack.currentItem.scanTarget ?? null : null // qmllint disable type

    Shortcut {
        sequence: "F1"
        onActivated: shortcutHelp.open()
    }

    Shortcut {
        sequence: "F5"
        onActivated: controller.selectSection("held")
    }

    Shortcut {
        sequence: "F10"
        onActivated: controller.signOut()
    }

    ShortcutHelp {
        id: shortcutHelp
    }

    PosTerminalShellController {
        id: controller

        notices: shell.notices
        dialogs: shell.dialogs
        onSectionChanged: sectionStack.replace(null, shell.screenFor(controller.sectionKey), shell.sectionProperties(controller.sectionKey))
    }

    Binding {
        target: shell.customerDisplay
        property: "cart"
        value: controller.cart
    }

    readonly property var screens: ({
            sale: saleScreen,
            held: heldScreen,
            returns: returnsScreen,
            shift: shiftScreen,
            sync: syncScreen,
            settings: settingsScreen
        })

    // The screen of a section; sections still to come show a placeholder.
    function screenFor(key: string): Component {
        return screens[key] ?? placeholder;
    }

    function sectionProperties(key: string): var {
        if (screens[key])
            return {};
        return { objectName: "section_" + key, title: controller.sectionLabel };
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        PosTerminalHeader {
            Layout.fillWidth: true
            controller: controller
            onShortcutsRequested: shortcutHelp.open()
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            PosTerminalSidebar {
                Layout.fillHeight: true
                controller: controller
            }

            // Each change of section replaces the screen (a fresh one, which loads its data)
            // with a cross-fade.
            StackView {
                id: sectionStack

                objectName: "sectionStack"

                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true

                replaceEnter: Transition {
                    OpacityAnimator { from: 0; to: 1; duration: 180 }
                }
                replaceExit: Transition {
                    OpacityAnimator { from: 1; to: 0; duration: 180 }
                }

                Component.onCompleted: push(shell.screenFor(controller.sectionKey), shell.sectionProperties(controller.sectionKey), StackView.Immediate)
            }
        }
    }

    Component {
        id: placeholder

        SectionPlaceholder {}
    }

    Component {
        id: saleScreen

        PosScreen {
            notices: shell.notices
            dialogs: shell.dialogs
            cart: controller.cart
            customerDisplay: shell.customerDisplay
            pendingRecall: controller.pendingRecall
            onRecallTaken: controller.recallConsumed()
            onOutboxChanged: controller.refreshPendingCount()
            onHeldSalesChanged: controller.refreshHeldCount()
        }
    }

    Component {
        id: returnsScreen

        ReturnsScreen {
            notices: shell.notices
            dialogs: shell.dialogs
        }
    }

    Component {
        id: syncScreen

        SyncQueueScreen {
            notices: shell.notices
            dialogs: shell.dialogs
            onOutboxChanged: controller.refreshPendingCount()
        }
    }

    Component {
        id: shiftScreen

        ShiftDrawerScreen {
            notices: shell.notices
            dialogs: shell.dialogs
            onOutboxChanged: controller.refreshPendingCount()
        }
    }

    Component {
        id: settingsScreen

        SettingsScreen {
            notices: shell.notices
            dialogs: shell.dialogs
        }
    }

    Component {
        id: heldScreen

        HeldSalesScreen {
            notices: shell.notices
            dialogs: shell.dialogs
            cart: controller.cart
            onRecalled: snapshot => controller.recall(snapshot)
        }
    }
}
