import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvane.Pos

// A product in the register's grid; a tap adds one unit while another is available.
Rectangle {
    id: card

    required property string productId
    required property string sku
    required property string description
    required property string price
    required property string stockText
    required property string stockTone
    required property int inCart
    required property bool available
    required property bool soldOut

    signal addRequested()

    objectName: "productCard_" + sku
    radius: OrvaneTheme.radius
    color: OrvaneTheme.surface
    border.width: 1
    border.color: tap.hovered && card.available ? OrvaneTheme.accent : OrvaneTheme.outline
    opacity: soldOut ? 0.5 : 1
    clip: true
    Accessible.role: Accessible.Button
    Accessible.name: description

    HoverHandler {
        id: tap
    }

    TapHandler {
        onTapped: if (card.available) card.addRequested()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: OrvaneTheme.space14
        spacing: OrvaneTheme.space6

        Label {
            Layout.fillWidth: true
            text: card.sku
            color: OrvaneTheme.muted
            font.pixelSize: OrvaneTheme.smallSize
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }

        Label {
            Layout.fillWidth: true
            text: card.description
            color: OrvaneTheme.text
            font.pixelSize: OrvaneTheme.bodyLargeSize
            font.weight: Font.Medium
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }

        Item {
            Layout.fillHeight: true
        }

        Label {
            text: card.price
            color: OrvaneTheme.text
            font.pixelSize: OrvaneTheme.amountSize
            font.weight: Font.Bold
        }

        StockBadge {
            text: card.stockText
            tone: card.stockTone
        }

        Label {
            visible: card.inCart > 0
            text: card.inCart + " in cart"
            color: OrvaneTheme.accent
            font.pixelSize: OrvaneTheme.detailSize
            font.weight: Font.DemiBold
        }
    }

    // The ribbon across the top right corner of a card that cannot be sold.
    Rectangle {
        visible: card.soldOut
        width: 150
        height: 24
        x: card.width - 104
        y: 18
        rotation: 45
        color: OrvaneTheme.error

        Label {
            anchors.centerIn: parent
            text: "SOLD OUT"
            color: OrvaneTheme.textOnError
            font.pixelSize: OrvaneTheme.captionSize
            font.weight: Font.Bold
            font.letterSpacing: 1
        }
    }
}
