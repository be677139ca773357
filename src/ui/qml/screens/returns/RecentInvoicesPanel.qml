pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvane.Pos

// The latest sales of this terminal; a tap looks one up.
Rectangle {
    id: panel

    required property ReturnsController controller

    implicitHeight: column.implicitHeight + 32
    radius: OrvaneTheme.radius
    color: OrvaneTheme.surface
    border.width: 1
    border.color: OrvaneTheme.outline

    ColumnLayout {
        id: column

        x: 16
        y: 16
        width: parent.width - 32
        spacing: OrvaneTheme.space10

        RowLayout {
            Layout.fillWidth: true

            Label {
                Layout.fillWidth: true
                text: "Recent invoices"
                color: OrvaneTheme.text
                font.pixelSize: OrvaneTheme.subheadingSize
                font.weight: Font.DemiBold
            }

            Label {
                text: panel.controller.recentRows.length
                color: OrvaneTheme.muted
            }
        }

        OrvaneSpinner {
            Layout.alignment: Qt.AlignHCenter
            visible: panel.controller.loadingRecent
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.topMargin: OrvaneTheme.space16
            Layout.bottomMargin: OrvaneTheme.space16
            visible: !panel.controller.loadingRecent && panel.controller.recentRows.length === 0
            spacing: OrvaneTheme.space6

            OrvaneIcon {
                Layout.alignment: Qt.AlignHCenter
                name: "receipt"
                size: 32
                color: OrvaneTheme.muted
            }

            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: "No completed sales on this terminal yet."
                color: OrvaneTheme.muted
                wrapMode: Text.WordWrap
            }
        }

        Repeater {
            model: panel.controller.recentRows

            delegate: Rectangle {
                id: row

                required property var modelData
                required property int index

                objectName: "recentInvoice_" + index
                Layout.fillWidth: true
                implicitHeight: rowContent.implicitHeight + 16
                radius: 8
                color: modelData.selected ? OrvaneTheme.selectedRowTint
                                          : "transparent"

                TapHandler {
                    onTapped: panel.controller.lookup(row.modelData.id)
                }

                Rectangle {
                    width: parent.width
                    height: 1
                    visible: row.index > 0
                    color: OrvaneTheme.outline
                }

                RowLayout {
                    id: rowContent

                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.leftMargin: OrvaneTheme.space8
                    anchors.rightMargin: OrvaneTheme.space8
                    spacing: OrvaneTheme.space10

                    OrvaneIcon {
                        name: row.modelData.returned ? "return" : "receipt"
                        size: 20
                        color: row.modelData.returned ? OrvaneTheme.attention : OrvaneTheme.accent
                    }

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: OrvaneTheme.space2

                        Label {
                            text: row.modelData.when
                            color: OrvaneTheme.text
                            font.pixelSize: OrvaneTheme.detailSize
                        }

                        Label {
                            text: row.modelData.shortId
                            color: OrvaneTheme.muted
                            font.family: "monospace"
                            font.pixelSize: OrvaneTheme.smallSize
                        }
                    }

                    ColumnLayout {
                        spacing: OrvaneTheme.space2

                        Label {
                            Layout.alignment: Qt.AlignRight
                            text: row.modelData.amount
                            color: OrvaneTheme.text
                            font.pixelSize: OrvaneTheme.detailSize
                            font.weight: Font.DemiBold
                        }

                        Label {
                            Layout.alignment: Qt.AlignRight
                            visible: row.modelData.returned
                            text: "Returned"
                            color: OrvaneTheme.attention
                            font.pixelSize: OrvaneTheme.smallSize
                        }
                    }

                    OrvaneIconButton {
                        objectName: "reprintReceiptButton"
                        iconName: "printer"
                        tooltip: "Reprint receipt"
                        onClicked: panel.controller.reprintReceipt(row.modelData.id)
                    }
                }
            }
        }
    }
}
