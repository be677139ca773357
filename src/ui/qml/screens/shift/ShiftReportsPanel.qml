pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvane.Pos

// The X-report and the Z-report that ends the shift, usable while a till is open.
ShiftPanel {
    id: panel

    required property ShiftDrawerController controller
    readonly property bool usable: controller.hasSession && !controller.busy

    // A tile the keyboard reaches too: Tab, then Enter or Space.
    component ReportTile: AbstractButton {
        id: tile

        property string iconName
        property string heading
        property string caption
        readonly property color tint: enabled ? OrvaneTheme.accent : OrvaneTheme.muted

        Layout.fillWidth: true
        Layout.preferredWidth: 1
        implicitHeight: tileRow.implicitHeight + 28
        focusPolicy: Qt.TabFocus
        Accessible.name: heading

        Keys.onReturnPressed: tile.clicked()
        Keys.onEnterPressed: tile.clicked()

        KeyboardHandoff {
            target: tile
        }

        background: Rectangle {
            radius: OrvaneTheme.radius
            color: tile.hovered && tile.enabled ? OrvaneTheme.tileHoverTint
                                                : OrvaneTheme.secondarySurface
            border.width: tile.visualFocus ? 2 : 1
            border.color: tile.visualFocus ? OrvaneTheme.accent : OrvaneTheme.outline
        }

        contentItem: Item {
            RowLayout {
                id: tileRow

                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.leftMargin: OrvaneTheme.space14
                anchors.rightMargin: OrvaneTheme.space14
                spacing: OrvaneTheme.space12

                Rectangle {
                    implicitWidth: 40
                    implicitHeight: 40
                    radius: 8
                    color: Qt.alpha(tile.tint, OrvaneTheme.badgeAlpha)

                    OrvaneIcon {
                        anchors.centerIn: parent
                        name: tile.iconName
                        size: 22
                        color: tile.tint
                    }
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: OrvaneTheme.space2

                    Label {
                        Layout.fillWidth: true
                        text: tile.heading
                        color: tile.enabled ? OrvaneTheme.text : OrvaneTheme.muted
                        font.pixelSize: OrvaneTheme.bodyLargeSize
                        font.weight: Font.DemiBold
                        elide: Text.ElideRight
                    }

                    Label {
                        Layout.fillWidth: true
                        text: tile.caption
                        color: OrvaneTheme.muted
                        font.pixelSize: OrvaneTheme.smallSize
                        wrapMode: Text.WordWrap
                    }
                }
            }
        }
    }

    objectName: "shiftReportsPanel"
    title: "Terminal reports"
    subtitle: controller.hasSession ? "Print mid-shift totals or close the register for the day."
                                    : "Open the till to enable X- and Z-Reports."

    GridLayout {
        Layout.fillWidth: true
        columns: width >= 480 ? 2 : 1
        columnSpacing: OrvaneTheme.space12
        rowSpacing: OrvaneTheme.space12

        ReportTile {
            objectName: "xReportTile"
            enabled: panel.usable
            iconName: "report"
            heading: "X-Report"
            caption: "Mid-shift snapshot without closing the drawer"
            onClicked: panel.controller.printXReport()
        }

        ReportTile {
            objectName: "zReportTile"
            enabled: panel.usable
            iconName: "lock"
            heading: "Z-Report / End shift"
            caption: "Final totals and drawer close for end of day"
            onClicked: panel.controller.closeShift()
        }
    }
}
