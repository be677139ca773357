import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvane.Pos

// Shift & Drawer: open the till with a float, follow the session's takings, print an X-report,
// and close with a counted amount and a Z-report.
//
// Not "ComponentBehavior: Bound": Qt 6.4 will not let a Loader or StackView create a
// bound component.
Rectangle {
    id: screen

    required property NoticeQueue notices
    required property DialogHost dialogs
    readonly property bool wide: width >= 900

    // An open or a close queued an outbox event.
    signal outboxChanged

    objectName: "shiftDrawerScreen"
    color: OrvaneTheme.page

    ShiftDrawerController {
        id: controller

        notices: screen.notices
        dialogs: screen.dialogs
        onOutboxChanged: screen.outboxChanged()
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
                title: "Shift & Drawer"
                subtitle: controller.hasSession ? "Till is open — track payment totals, print X-Reports, and close with a Z-Report."
                                                : "Open the till with your starting float to begin the shift."

                OrvaneIconButton {
                    objectName: "shiftRefreshButton"
                    iconName: "refresh"
                    tooltip: "Refresh shift totals"
                    actionEnabled: !controller.loading
                    onClicked: controller.refresh()
                }
            }

            OrvaneSpinner {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: OrvaneTheme.space40
                visible: controller.loading
                size: 36
                stroke: 3
            }

            // Wide: the status on the left, the rest stacked on its right. Narrow: all stacked.
            GridLayout {
                Layout.fillWidth: true
                visible: !controller.loading
                columns: screen.wide ? 2 : 1
                columnSpacing: OrvaneTheme.space18
                rowSpacing: OrvaneTheme.space18

                ShiftStatusPanel {
                    Layout.preferredWidth: screen.wide ? 320 : -1
                    Layout.fillWidth: !screen.wide
                    Layout.alignment: Qt.AlignTop
                    controller: controller
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    spacing: OrvaneTheme.space18

                    TillControlPanel {
                        Layout.fillWidth: true
                        controller: controller
                    }

                    ShiftReportsPanel {
                        Layout.fillWidth: true
                        controller: controller
                    }

                    NoSaleDrawerPanel {
                        Layout.fillWidth: true
                        controller: controller
                    }

                    ShiftSalesPanel {
                        Layout.fillWidth: true
                        controller: controller
                    }
                }
            }

            MoneyChatPanel {
                Layout.fillWidth: true
                visible: !controller.loading && controller.eventRows.length > 0
                controller: controller
            }

            Item {
                implicitHeight: 24
            }
        }
    }
}
