import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvane.Pos

// A product in the register's search results; the row or its button adds one unit.
Rectangle {
    id: tile

    required property string productId
    required property string sku
    required property string description
    required property string partNumber
    required property string price
    required property string stockText
    required property string stockTone
    required property int inCart
    required property bool available
    required property bool soldOut

    signal addRequested()

    implicitHeight: row.implicitHeight + 24
    radius: OrvaneTheme.radius
    color: OrvaneTheme.surface
    border.width: 1
    border.color: OrvaneTheme.outline
    opacity: soldOut ? 0.55 : 1

    TapHandler {
        onTapped: if (tile.available) tile.addRequested()
    }

    component Chip: Rectangle {
        property alias text: chipLabel.text
        property color tint: OrvaneTheme.muted

        implicitWidth: chipLabel.implicitWidth + 14
        implicitHeight: chipLabel.implicitHeight + 6
        radius: 6
        color: Qt.alpha(tint, OrvaneTheme.badgeAlpha)

        Label {
            id: chipLabel

            anchors.centerIn: parent
            color: OrvaneTheme.text
            font.pixelSize: OrvaneTheme.smallSize
            font.weight: Font.DemiBold
        }
    }

    RowLayout {
        id: row

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: OrvaneTheme.space14
        anchors.rightMargin: OrvaneTheme.space14
        spacing: OrvaneTheme.space14

        ColumnLayout {
            Layout.fillWidth: true
            spacing: OrvaneTheme.space4

            RowLayout {
                spacing: OrvaneTheme.space6

                Chip {
                    text: tile.sku
                }

                Chip {
                    visible: tile.inCart > 0
                    text: tile.inCart + " in cart"
                    tint: OrvaneTheme.accent
                }
            }

            Label {
                Layout.fillWidth: true
                text: tile.description
                color: OrvaneTheme.text
                font.pixelSize: OrvaneTheme.bodyLargeSize
                font.weight: Font.Medium
                elide: Text.ElideRight
            }

            Label {
                Layout.fillWidth: true
                visible: tile.partNumber.length > 0
                text: tile.partNumber
                color: OrvaneTheme.muted
                font.pixelSize: OrvaneTheme.smallSize
                elide: Text.ElideRight
            }
        }

        StockBadge {
            text: tile.stockText
            tone: tile.stockTone
        }

        Label {
            text: tile.price
            color: OrvaneTheme.text
            font.pixelSize: OrvaneTheme.subheadingSize
            font.weight: Font.Bold
        }

        OrvaneButton {
            objectName: "addButton_" + tile.sku
            variant: OrvaneButton.Outline
            text: "Add"
            iconName: "plus"
            actionEnabled: tile.available
            onClicked: tile.addRequested()
        }
    }
}
