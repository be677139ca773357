pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvane.Pos

// The counter's keys, opened with F1 or the header's keyboard button.
OrvaneDialog {
    id: dialog

    objectName: "shortcutHelp"
    maxWidth: 520

    // Key and what it does, in the order a sale goes.
    readonly property var keys: [
        ["F1", "Show these keys"],
        ["Scan", "Adds the product on the register, opens the receipt on Returns"],
        ["F2", "Quantity: type it in the search field, then F2 sets the last line to it"],
        ["F8", "Void the cart's last line"],
        ["F4", "Hold the sale"],
        ["F5", "Recall a held sale (Held Sales)"],
        ["F12", "Take payment; Enter completes the sale"],
        ["F10", "Sign out"],
        ["Tab", "Next button or field; Shift+Tab goes back; Enter or Space presses"],
        ["Esc", "Closes a dialog; clears the search"]
    ]

    onOpened: content.forceActiveFocus()

    contentItem: ColumnLayout {
        id: content

        spacing: OrvaneTheme.space14

        DialogTitle {
            text: "Keyboard shortcuts"
        }

        Repeater {
            model: dialog.keys

            RowLayout {
                id: row

                required property var modelData

                Layout.fillWidth: true
                spacing: OrvaneTheme.space14

                Label {
                    Layout.preferredWidth: 56
                    Layout.alignment: Qt.AlignTop
                    text: row.modelData[0]
                    color: OrvaneTheme.text
                    font.weight: Font.Bold
                }

                Label {
                    Layout.fillWidth: true
                    text: row.modelData[1]
                    color: OrvaneTheme.text
                    wrapMode: Text.WordWrap
                }
            }
        }

        OrvaneButton {
            objectName: "shortcutHelpClose"
            Layout.alignment: Qt.AlignRight
            variant: OrvaneButton.Ghost
            text: "Close"
            onClicked: dialog.close()
        }
    }
}
