pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvane.Pos

// Where the drawer stands: the variance headline, the reconciliation from float to counted cash
// while a till is open, and the takings as metric cards.
ShiftPanel {
    id: panel

    required property ShiftDrawerController controller
    readonly property color statusColor: panel.toneColor(panel.controller.statusTone)

    objectName: "shiftStatusPanel"

    RowLayout {
        Layout.fillWidth: true
        spacing: OrvaneTheme.space14

        Rectangle {
            implicitWidth: 48
            implicitHeight: 48
            radius: 12
            color: Qt.alpha(panel.statusColor, OrvaneTheme.badgeAlpha)

            OrvaneIcon {
                anchors.centerIn: parent
                name: panel.controller.statusIcon
                size: 26
                color: panel.statusColor
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: OrvaneTheme.space2

            Label {
                objectName: "shiftStatusTitle"
                Layout.fillWidth: true
                text: panel.controller.statusTitle
                color: panel.controller.hasSession ? panel.statusColor : OrvaneTheme.text
                font.pixelSize: OrvaneTheme.headingSize
                font.weight: Font.Bold
                wrapMode: Text.WordWrap
            }

            Label {
                Layout.fillWidth: true
                text: panel.controller.statusLine
                color: OrvaneTheme.muted
                font.pixelSize: OrvaneTheme.detailSize
                wrapMode: Text.WordWrap
            }
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        Layout.topMargin: OrvaneTheme.space4
        visible: panel.controller.hasSession
        spacing: OrvaneTheme.space8

        Repeater {
            model: panel.controller.reconciliation

            delegate: ColumnLayout {
                id: entry

                required property var modelData

                Layout.fillWidth: true
                spacing: 0

                Rectangle {
                    Layout.fillWidth: true
                    Layout.topMargin: OrvaneTheme.space2
                    Layout.bottomMargin: OrvaneTheme.space2
                    visible: entry.modelData.divider
                    implicitHeight: 1
                    color: OrvaneTheme.outline
                }

                RowLayout {
                    Layout.fillWidth: true
                    visible: !entry.modelData.divider
                    spacing: OrvaneTheme.space12

                    Label {
                        Layout.fillWidth: true
                        text: entry.modelData.label ?? ""
                        color: entry.modelData.bold ? OrvaneTheme.text : OrvaneTheme.muted
                        font.pixelSize: OrvaneTheme.bodySize
                        font.weight: entry.modelData.bold ? Font.DemiBold : Font.Normal
                        elide: Text.ElideRight
                    }

                    Label {
                        text: entry.modelData.amount ?? ""
                        color: panel.toneColor(entry.modelData.tone ?? "")
                        font.pixelSize: OrvaneTheme.bodySize
                        font.weight: entry.modelData.bold ? Font.Bold : Font.Medium
                    }
                }
            }
        }
    }

    GridLayout {
        Layout.fillWidth: true
        Layout.topMargin: OrvaneTheme.space4
        columns: width >= 560 ? 2 : 1
        columnSpacing: OrvaneTheme.space10
        rowSpacing: OrvaneTheme.space10

        Repeater {
            model: panel.controller.metrics

            delegate: Rectangle {
                id: card

                required property var modelData
                readonly property color tint: panel.toneColor(modelData.tone)

                Layout.fillWidth: true
                implicitHeight: cardRow.implicitHeight + 24
                radius: 8
                color: OrvaneTheme.secondarySurface

                RowLayout {
                    id: cardRow

                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.leftMargin: OrvaneTheme.space12
                    anchors.rightMargin: OrvaneTheme.space14
                    spacing: OrvaneTheme.space12

                    Rectangle {
                        implicitWidth: 36
                        implicitHeight: 36
                        radius: 8
                        color: Qt.alpha(card.tint, OrvaneTheme.summaryIconAlpha)

                        OrvaneIcon {
                            anchors.centerIn: parent
                            name: card.modelData.icon
                            size: 20
                            color: card.tint
                        }
                    }

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: OrvaneTheme.space1

                        RowLayout {
                            Layout.fillWidth: true
                            spacing: OrvaneTheme.space8

                            Label {
                                Layout.fillWidth: true
                                text: card.modelData.label
                                color: OrvaneTheme.text
                                font.pixelSize: OrvaneTheme.detailSize
                                font.weight: Font.DemiBold
                                elide: Text.ElideRight
                            }

                            Label {
                                text: card.modelData.value
                                color: OrvaneTheme.text
                                font.pixelSize: OrvaneTheme.subheadingSize
                                font.weight: Font.Bold
                            }
                        }

                        Label {
                            Layout.fillWidth: true
                            text: card.modelData.caption
                            color: OrvaneTheme.muted
                            font.pixelSize: OrvaneTheme.smallSize
                            wrapMode: Text.WordWrap
                        }
                    }
                }
            }
        }
    }
}
