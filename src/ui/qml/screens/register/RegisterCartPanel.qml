pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvane.Pos

// The register's cart: the customer, the lines, the total and the way to hold or pay.
Rectangle {
    id: panel

    required property PosScreenController controller

    color: OrvaneTheme.surface

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: OrvaneTheme.space20
        spacing: OrvaneTheme.space12

        RowLayout {
            spacing: OrvaneTheme.space10

            OrvaneIcon {
                name: "person"
                size: 22
                color: OrvaneTheme.muted
            }

            ColumnLayout {
                spacing: 0

                Label {
                    text: "CUSTOMER"
                    color: OrvaneTheme.muted
                    font.pixelSize: OrvaneTheme.captionSize
                    font.weight: Font.DemiBold
                    font.letterSpacing: 1.2
                }

                Label {
                    text: "Walk-In"
                    color: OrvaneTheme.text
                    font.pixelSize: OrvaneTheme.bodyLargeSize
                    font.weight: Font.Medium
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: OrvaneTheme.outline
        }

        RowLayout {
            spacing: OrvaneTheme.space8

            Label {
                text: "CURRENT CART"
                color: OrvaneTheme.muted
                font.pixelSize: OrvaneTheme.captionSize
                font.weight: Font.DemiBold
                font.letterSpacing: 1.2
            }

            Rectangle {
                objectName: "cartUnitsPill"
                visible: panel.controller.cartUnits > 0
                implicitWidth: Math.max(22, unitsLabel.implicitWidth + 12)
                implicitHeight: 20
                radius: 10
                color: OrvaneTheme.accent

                Label {
                    id: unitsLabel

                    anchors.centerIn: parent
                    text: panel.controller.cartUnits
                    color: OrvaneTheme.textOnAccent
                    font.pixelSize: OrvaneTheme.captionSize
                    font.weight: Font.Bold
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ListView {
                id: cartList

                objectName: "cartList"
                anchors.fill: parent
                clip: true
                model: panel.controller.cart
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                delegate: CartLineTile {
                    width: ListView.view.width
                    onStepRequested: step => panel.controller.adjustQty(productId, step)
                    onRemoveRequested: panel.controller.removeLine(index)
                }
            }

            ColumnLayout {
                anchors.centerIn: parent
                width: parent.width
                visible: cartList.count === 0
                spacing: OrvaneTheme.space6

                OrvaneIcon {
                    Layout.alignment: Qt.AlignHCenter
                    name: "cart"
                    size: 36
                    color: OrvaneTheme.muted
                }

                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: "Cart is empty"
                    color: OrvaneTheme.text
                    font.pixelSize: OrvaneTheme.bodyLargeSize
                    font.weight: Font.DemiBold
                }

                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: "Tap Add on a product or click a row to start a sale."
                    color: OrvaneTheme.muted
                    wrapMode: Text.WordWrap
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: OrvaneTheme.outline
        }

        RowLayout {
            Layout.fillWidth: true

            Label {
                Layout.fillWidth: true
                text: "Total"
                color: OrvaneTheme.text
                font.pixelSize: OrvaneTheme.subheadingSize
                font.weight: Font.DemiBold
            }

            Label {
                objectName: "cartTotal"
                text: panel.controller.totalText
                color: OrvaneTheme.text
                font.pixelSize: OrvaneTheme.titleSize
                font.weight: Font.Bold
            }
        }

        Label {
            objectName: "cartSummary"
            Layout.alignment: Qt.AlignRight
            visible: text.length > 0
            text: panel.controller.cartSummary
            color: OrvaneTheme.muted
            font.pixelSize: OrvaneTheme.detailSize
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: OrvaneTheme.space10

            OrvaneButton {
                objectName: "holdSaleButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                leftPadding: OrvaneTheme.space8
                rightPadding: OrvaneTheme.space8
                variant: OrvaneButton.Outline
                text: "Hold sale"
                actionEnabled: panel.controller.cartUnits > 0 && !panel.controller.busy
                onClicked: panel.controller.holdSale()
            }

            OrvaneButton {
                objectName: "takePaymentButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 2
                text: "Take payment"
                actionEnabled: panel.controller.cartUnits > 0
                busy: panel.controller.busy
                onClicked: panel.controller.checkout()
            }
        }
    }
}
