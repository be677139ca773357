pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvane.Pos

// The sales and returns of the open till, or of today while none is open, each in the currency
// it was taken or handed back in.
ShiftPanel {
    id: panel

    required property ShiftDrawerController controller

    objectName: "shiftSalesPanel"
    title: controller.hasSession ? "Session sales" : "Today's sales"
    aside: controller.salesSummary

    ColumnLayout {
        Layout.fillWidth: true
        Layout.topMargin: OrvaneTheme.space12
        Layout.bottomMargin: OrvaneTheme.space12
        visible: panel.controller.saleRows.length === 0
        spacing: OrvaneTheme.space6

        OrvaneIcon {
            Layout.alignment: Qt.AlignHCenter
            name: "point-of-sale"
            size: 32
            color: OrvaneTheme.muted
        }

        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "No sales recorded yet."
            color: OrvaneTheme.muted
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        visible: panel.controller.saleRows.length > 0
        spacing: 0

        Repeater {
            model: panel.controller.saleRows

            delegate: ColumnLayout {
                id: row

                required property var modelData
                required property int index
                readonly property color tint: modelData.returned ? OrvaneTheme.attention : OrvaneTheme.accent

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
                        implicitWidth: 34
                        implicitHeight: 34
                        radius: 8
                        color: Qt.alpha(row.tint, OrvaneTheme.badgeAlpha)

                        OrvaneIcon {
                            anchors.centerIn: parent
                            name: row.modelData.returned ? "return" : "receipt"
                            size: 18
                            color: row.tint
                        }
                    }

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: OrvaneTheme.space2

                        Label {
                            text: row.modelData.time
                            color: OrvaneTheme.text
                            font.pixelSize: OrvaneTheme.bodySize
                            font.weight: Font.Medium
                        }

                        Label {
                            Layout.fillWidth: true
                            text: row.modelData.detail
                            color: row.modelData.returned ? OrvaneTheme.attention : OrvaneTheme.muted
                            font.family: "monospace"
                            font.pixelSize: OrvaneTheme.smallSize
                            elide: Text.ElideRight
                        }
                    }

                    Label {
                        text: row.modelData.amount
                        color: OrvaneTheme.text
                        font.pixelSize: OrvaneTheme.bodySize
                        font.weight: Font.DemiBold
                    }

                    OrvaneIconButton {
                        objectName: "reprintReceiptButton"
                        visible: !row.modelData.isReturn
                        iconName: "printer"
                        tooltip: "Reprint receipt"
                        actionEnabled: !panel.controller.busy
                        onClicked: panel.controller.reprintReceipt(row.modelData.id)
                    }
                }
            }
        }
    }
}
