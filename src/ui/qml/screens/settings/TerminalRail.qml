pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvane.Pos

// The draft's printer at a glance, then who this terminal is.
ColumnLayout {
    id: rail

    required property SettingsController controller

    spacing: OrvaneTheme.space14

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: printerColumn.implicitHeight + 40
        radius: OrvaneTheme.radius
        color: OrvaneTheme.surface
        border.width: 1
        border.color: OrvaneTheme.outline

        ColumnLayout {
            id: printerColumn

            x: 20
            y: 20
            width: parent.width - 40
            spacing: OrvaneTheme.space4

            Rectangle {
                Layout.bottomMargin: OrvaneTheme.space10
                implicitWidth: 48
                implicitHeight: 48
                radius: 12
                color: rail.controller.printingOff ? OrvaneTheme.secondarySurface
                                                   : Qt.alpha(OrvaneTheme.accent, OrvaneTheme.badgeAlpha)

                OrvaneIcon {
                    anchors.centerIn: parent
                    name: rail.controller.printingOff ? "printer-off" : "printer"
                    size: 26
                    color: rail.controller.printingOff ? OrvaneTheme.muted : OrvaneTheme.accent
                }
            }

            Label {
                objectName: "railHeadline"
                Layout.fillWidth: true
                text: rail.controller.headline
                color: OrvaneTheme.text
                font.pixelSize: OrvaneTheme.headingSize
                font.weight: Font.DemiBold
            }

            Label {
                Layout.fillWidth: true
                text: rail.controller.typeLabel
                color: OrvaneTheme.muted
                font.pixelSize: OrvaneTheme.detailSize
                wrapMode: Text.WordWrap
            }

            Label {
                objectName: "railTarget"
                Layout.fillWidth: true
                Layout.topMargin: OrvaneTheme.space6
                text: rail.controller.targetText
                color: OrvaneTheme.text
                font.pixelSize: OrvaneTheme.bodyLargeSize
                font.weight: Font.Medium
                wrapMode: Text.WrapAnywhere
                maximumLineCount: 3
                elide: Text.ElideRight
            }

            RowLayout {
                Layout.topMargin: OrvaneTheme.space6
                spacing: OrvaneTheme.space8

                Rectangle {
                    implicitWidth: 8
                    implicitHeight: 8
                    radius: 4
                    color: rail.controller.autoPrint && !rail.controller.printingOff ? OrvaneTheme.good : OrvaneTheme.muted
                }

                Label {
                    text: rail.controller.autoPrintText
                    color: OrvaneTheme.muted
                    font.pixelSize: OrvaneTheme.detailSize
                }
            }
        }
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: identityColumn.implicitHeight
        radius: OrvaneTheme.radius
        color: OrvaneTheme.surface
        border.width: 1
        border.color: OrvaneTheme.outline

        ColumnLayout {
            id: identityColumn

            width: parent.width
            spacing: 0

            Repeater {
                model: rail.controller.identityRows

                delegate: ColumnLayout {
                    id: row

                    required property var modelData
                    required property int index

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
                        Layout.margins: OrvaneTheme.space12
                        Layout.leftMargin: OrvaneTheme.space16
                        Layout.rightMargin: OrvaneTheme.space16
                        spacing: OrvaneTheme.space12

                        OrvaneIcon {
                            name: row.modelData.icon
                            size: 18
                            color: OrvaneTheme.muted
                        }

                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: OrvaneTheme.space2

                            Label {
                                Layout.fillWidth: true
                                text: row.modelData.label
                                color: OrvaneTheme.muted
                                font.pixelSize: OrvaneTheme.smallSize
                            }

                            Label {
                                objectName: "identityValue_" + row.index
                                Layout.fillWidth: true
                                text: row.modelData.value
                                color: OrvaneTheme.text
                                font.pixelSize: OrvaneTheme.bodySize
                                font.weight: Font.DemiBold
                                font.family: row.modelData.monospace ? "monospace" : OrvaneTheme.fontFamily
                                // A terminal id is read out to support in full.
                                wrapMode: Text.WrapAnywhere
                            }
                        }
                    }
                }
            }
        }
    }
}
