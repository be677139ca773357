import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvane.Pos

// The newest outbox events, filtered by status with a chip per status.
Rectangle {
    id: panel

    required property SyncQueueController controller

    implicitHeight: content.implicitHeight + 36
    radius: OrvaneTheme.radius
    color: OrvaneTheme.surface
    border.width: 1
    border.color: OrvaneTheme.outline

    ColumnLayout {
        id: content

        x: 18
        y: 18
        width: parent.width - 36
        spacing: OrvaneTheme.space12

        Label {
            text: "Event stream"
            color: OrvaneTheme.text
            font.pixelSize: OrvaneTheme.subheadingSize
            font.weight: Font.Bold
        }

        Flow {
            Layout.fillWidth: true
            spacing: OrvaneTheme.space8

            Repeater {
                model: panel.controller.chips

                delegate: Rectangle {
                    id: chip

                    required property var modelData
                    readonly property bool selected: modelData.key === panel.controller.filter

                    objectName: "chip_" + modelData.key
                    implicitWidth: chipLabel.implicitWidth + 28
                    implicitHeight: 32
                    radius: 16
                    color: selected ? OrvaneTheme.selectedChipTint
                                    : "transparent"
                    border.width: 1
                    border.color: selected ? OrvaneTheme.accent : OrvaneTheme.outline
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData.label

                    Label {
                        id: chipLabel

                        anchors.centerIn: parent
                        text: chip.modelData.label
                        color: chip.selected ? OrvaneTheme.accent : OrvaneTheme.text
                        font.pixelSize: OrvaneTheme.detailSize
                        font.weight: chip.selected ? Font.DemiBold : Font.Normal
                    }

                    TapHandler {
                        onTapped: panel.controller.filter = chip.modelData.key
                    }
                }
            }
        }

        ColumnLayout {
            objectName: "noSyncEvents"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: OrvaneTheme.space24
            Layout.bottomMargin: OrvaneTheme.space24
            visible: panel.controller.rows.length === 0
            spacing: OrvaneTheme.space8

            OrvaneIcon {
                Layout.alignment: Qt.AlignHCenter
                name: "inbox"
                size: 40
                color: OrvaneTheme.muted
            }

            Label {
                text: panel.controller.emptyText
                color: OrvaneTheme.muted
                font.pixelSize: OrvaneTheme.bodySize
            }
        }

        Repeater {
            model: panel.controller.rows

            delegate: ColumnLayout {
                id: row

                required property var modelData
                required property int index
                readonly property color toneColor: OrvaneTheme.toneColor(modelData.tone)

                objectName: "syncEvent_" + index
                Layout.fillWidth: true
                spacing: 0

                Rectangle {
                    Layout.fillWidth: true
                    visible: row.index > 0
                    implicitHeight: 1
                    color: OrvaneTheme.outline
                }

                RowLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: OrvaneTheme.space10
                    Layout.bottomMargin: OrvaneTheme.space10
                    spacing: OrvaneTheme.space12

                    Rectangle {
                        implicitWidth: 4
                        implicitHeight: 28
                        radius: 2
                        color: row.toneColor
                    }

                    OrvaneIcon {
                        name: row.modelData.icon
                        size: 22
                        color: row.toneColor
                    }

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: OrvaneTheme.space2

                        Label {
                            Layout.fillWidth: true
                            text: row.modelData.title
                            color: OrvaneTheme.text
                            font.pixelSize: OrvaneTheme.bodySize
                            font.weight: Font.DemiBold
                            elide: Text.ElideRight
                        }

                        Label {
                            Layout.fillWidth: true
                            text: row.modelData.subtitle
                            color: OrvaneTheme.muted
                            font.family: "monospace"
                            font.pixelSize: OrvaneTheme.smallSize
                            elide: Text.ElideRight
                        }
                    }

                    Rectangle {
                        implicitWidth: pill.implicitWidth + 20
                        implicitHeight: 24
                        radius: 12
                        color: Qt.alpha(row.toneColor, OrvaneTheme.badgeAlpha)

                        Label {
                            id: pill

                            anchors.centerIn: parent
                            text: row.modelData.status
                            color: row.toneColor
                            font.pixelSize: OrvaneTheme.captionSize
                            font.weight: Font.DemiBold
                            font.letterSpacing: 0.6
                        }
                    }
                }
            }
        }
    }
}
