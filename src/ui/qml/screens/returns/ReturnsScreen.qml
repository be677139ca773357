import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvane.Pos

// Returns: recent invoices, the lookup by id, the invoice card with its lines, and the return.
//
// Not "ComponentBehavior: Bound": Qt 6.4 will not let a Loader or StackView create a
// bound component.
//
// A focus scope: the StackView gives the focus to the screen as it comes on, and a scope hands
// it on to the invoice field rather than keeping it.
FocusScope {
    id: screen

    required property NoticeQueue notices
    required property DialogHost dialogs
    readonly property bool wide: width >= 900
    // The receipt scanner types into the invoice field.
    readonly property Item scanTarget: lookupPanel.scanField

    objectName: "returnsScreen"

    // A receipt's QR code comes from a scanner that types like a keyboard: the invoice field
    // takes the focus whenever the screen comes on, so a scan needs no tap first.
    StackView.onActivating: lookupPanel.focusLookup()

    Rectangle {
        anchors.fill: parent
        color: OrvaneTheme.page
    }

    ReturnsController {
        id: controller

        notices: screen.notices
        dialogs: screen.dialogs
    }

    ScrollView {
        id: scroller

        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            x: (scroller.availableWidth - width) / 2
            width: Math.min(1180, scroller.availableWidth - 48)
            spacing: OrvaneTheme.space18

            Item {
                implicitHeight: 6
            }

            SectionHeading {
                title: "Returns & Refunds"
                subtitle: "Look up a past sale by invoice UUID, check its lines and serial numbers, then return them and hand back the refund."

                OrvaneIconButton {
                    objectName: "recentRefreshButton"
                    iconName: "refresh"
                    tooltip: "Refresh recent invoices"
                    actionEnabled: !controller.loadingRecent
                    onClicked: controller.refreshRecent()
                }
            }

            GridLayout {
                Layout.fillWidth: true
                columns: screen.wide ? 2 : 1
                columnSpacing: OrvaneTheme.space18
                rowSpacing: OrvaneTheme.space18

                RecentInvoicesPanel {
                    Layout.row: screen.wide ? 0 : 1
                    Layout.column: 0
                    Layout.preferredWidth: screen.wide ? 320 : -1
                    Layout.fillWidth: !screen.wide
                    Layout.alignment: Qt.AlignTop
                    controller: controller
                }

                InvoiceLookupPanel {
                    id: lookupPanel

                    Layout.row: 0
                    Layout.column: screen.wide ? 1 : 0
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    controller: controller
                }
            }

            Item {
                implicitHeight: 24
            }
        }
    }
}
