import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvane.Pos

// The outbox in figures: the headline with its progress, the three counts, the last delivery.
ColumnLayout {
    id: rail

    required property SyncQueueController controller
    readonly property color headlineColor: OrvaneTheme.toneColor(controller.tone)

    spacing: OrvaneTheme.space12

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: summary.implicitHeight + 36
        radius: OrvaneTheme.radius
        color: OrvaneTheme.surface
        border.width: 1
        border.color: OrvaneTheme.outline

        ColumnLayout {
            id: summary

            x: 18
            y: 18
            width: parent.width - 36
            spacing: OrvaneTheme.space10

            RowLayout {
                Layout.fillWidth: true
                spacing: OrvaneTheme.space12

                OrvaneIcon {
                    name: rail.controller.statusIcon
                    size: 32
                    color: rail.headlineColor
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: OrvaneTheme.space2

                    Label {
                        objectName: "syncHeadline"
                        Layout.fillWidth: true
                        text: rail.controller.headline
                        color: rail.headlineColor
                        font.pixelSize: OrvaneTheme.headingSize
                        font.weight: Font.Bold
                        wrapMode: Text.WordWrap
                    }

                    Label {
                        Layout.fillWidth: true
                        text: rail.controller.lastHandshakeText
                        color: OrvaneTheme.muted
                        font.pixelSize: OrvaneTheme.detailSize
                        wrapMode: Text.WordWrap
                    }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 8
                radius: 4
                color: OrvaneTheme.secondarySurface

                Rectangle {
                    width: parent.width * rail.controller.progress
                    height: parent.height
                    radius: 4
                    color: rail.headlineColor
                }
            }

            Label {
                Layout.fillWidth: true
                text: rail.controller.deliveredText
                color: OrvaneTheme.muted
                font.pixelSize: OrvaneTheme.detailSize
            }
        }
    }

    Repeater {
        model: [
            { label: "Pending", hint: "Awaiting upload", count: rail.controller.pendingCount, tone: "attention" },
            { label: "Synced", hint: "Confirmed by hub", count: rail.controller.syncedCount, tone: "good" },
            { label: "Failed", hint: "Needs attention", count: rail.controller.failedCount, tone: "error" }
        ]

        delegate: Rectangle {
            id: metric

            required property var modelData
            readonly property color toneColor: OrvaneTheme.toneColor(modelData.tone)

            Layout.fillWidth: true
            implicitHeight: 60
            radius: OrvaneTheme.radius
            color: OrvaneTheme.surface
            border.width: 1
            border.color: OrvaneTheme.outline

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: OrvaneTheme.space16
                anchors.rightMargin: OrvaneTheme.space16
                spacing: OrvaneTheme.space12

                Rectangle {
                    implicitWidth: 4
                    implicitHeight: 28
                    radius: 2
                    color: metric.toneColor
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0

                    Label {
                        text: metric.modelData.label
                        color: OrvaneTheme.text
                        font.pixelSize: OrvaneTheme.bodySize
                        font.weight: Font.DemiBold
                    }

                    Label {
                        text: metric.modelData.hint
                        color: OrvaneTheme.muted
                        font.pixelSize: OrvaneTheme.smallSize
                    }
                }

                Label {
                    text: metric.modelData.count
                    color: metric.toneColor
                    font.pixelSize: OrvaneTheme.titleSize
                    font.weight: Font.Bold
                }
            }
        }
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: lastSync.implicitHeight + 28
        radius: OrvaneTheme.radius
        color: OrvaneTheme.surface
        border.width: 1
        border.color: OrvaneTheme.outline

        ColumnLayout {
            id: lastSync

            x: 16
            y: 14
            width: parent.width - 32
            spacing: OrvaneTheme.space2

            Label {
                text: "Last successful handshake"
                color: OrvaneTheme.muted
                font.pixelSize: OrvaneTheme.smallSize
            }

            Label {
                objectName: "lastSyncTime"
                text: rail.controller.lastSyncText
                color: OrvaneTheme.text
                font.pixelSize: OrvaneTheme.bodyLargeSize
                font.weight: Font.DemiBold
            }
        }
    }
}
