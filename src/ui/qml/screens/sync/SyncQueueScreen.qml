import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvane.Pos

// The local outbox: what waits, what was delivered, what failed, and the newest events.
//
// Not "ComponentBehavior: Bound": Qt 6.4 will not let a Loader or StackView create a
// bound component.
Rectangle {
    id: screen

    required property NoticeQueue notices
    required property DialogHost dialogs
    readonly property bool wide: width >= 900

    // A sync or retry changed the outbox: the shell counts its pending events again.
    signal outboxChanged

    objectName: "syncQueueScreen"
    color: OrvaneTheme.page

    SyncQueueController {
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
                title: "Sync Status Queue"
                subtitle: "Local SQLite outbox payloads waiting to stream to the cloud hub."
                stacked: screen.width < 640
                columnSpacing: OrvaneTheme.space12
                rowSpacing: OrvaneTheme.space12

                OrvaneButton {
                    objectName: "retryFailedButton"
                    visible: !controller.loading && controller.failedCount > 0
                    variant: OrvaneButton.Outline
                    iconName: "replay"
                    iconColor: OrvaneTheme.error
                    text: controller.retryText
                    actionEnabled: !controller.busy
                    onClicked: controller.retryFailed()
                }

                OrvaneButton {
                    objectName: "syncNowButton"
                    iconName: "cloud-upload"
                    text: "Sync now"
                    busy: controller.busy
                    onClicked: controller.sync()
                }
            }

            OrvaneSpinner {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: OrvaneTheme.space40
                visible: controller.loading
                size: 36
                stroke: 3
            }

            GridLayout {
                Layout.fillWidth: true
                visible: !controller.loading
                columns: screen.wide ? 2 : 1
                columnSpacing: OrvaneTheme.space18
                rowSpacing: OrvaneTheme.space18

                SyncStatusRail {
                    Layout.preferredWidth: screen.wide ? 320 : -1
                    Layout.fillWidth: !screen.wide
                    Layout.alignment: Qt.AlignTop
                    controller: controller
                }

                SyncEventPanel {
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
