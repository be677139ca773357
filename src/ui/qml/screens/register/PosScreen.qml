import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvane.Pos

// The register: the catalog on the left, the cart and its total on the right.
//
// Not "ComponentBehavior: Bound": Qt 6.4 will not let a Loader or StackView create a
// bound component.
FocusScope {
    id: screen

    required property NoticeQueue notices
    required property DialogHost dialogs
    // The shell's cart, which stays while other sections are shown.
    required property RegisterCartModel cart
    // The shell's recalled cart, handed over once.
    property var pendingRecall

    signal recallTaken()
    signal outboxChanged()

    objectName: "posScreen"

    // A barcode scanner is a keyboard: whatever it types must land in the search field, so the
    // field takes the focus whenever the register comes (back) on screen, and the register's
    // buttons never take it from there. Dialogs hand it back as they close.
    StackView.onActivating: search.forceActiveFocus()

    PosScreenController {
        id: controller

        notices: screen.notices
        dialogs: screen.dialogs
        cart: screen.cart
        pendingRecall: screen.pendingRecall
        onRecallTaken: screen.recallTaken()
        onOutboxChanged: screen.outboxChanged()
    }

    Rectangle {
        anchors.fill: parent
        color: OrvaneTheme.page
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            objectName: "tillBanner"
            Layout.fillWidth: true
            visible: !AppState.tillOpen
            implicitHeight: tillText.implicitHeight + 16
            color: OrvaneTheme.warningBannerTint

            Label {
                id: tillText

                anchors.fill: parent
                anchors.leftMargin: OrvaneTheme.space20
                anchors.rightMargin: OrvaneTheme.space20
                verticalAlignment: Text.AlignVCenter
                text: "Till is not open. Open the till on Shift & Drawer for accurate cash tracking."
                color: OrvaneTheme.text
                font.pixelSize: OrvaneTheme.detailSize
                font.weight: Font.Medium
                elide: Text.ElideRight
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.margins: OrvaneTheme.space20
                spacing: OrvaneTheme.space10

                OrvaneTextField {
                    id: search

                    objectName: "searchField"
                    hint: "Search by part number, SKU, or name…"
                    leftPadding: OrvaneTheme.fieldIconPadding
                    rightPadding: OrvaneTheme.fieldButtonPadding
                    focus: true
                    onTextEdited: controller.searchText = text
                    // A scanner types the code and Enter.
                    Keys.onReturnPressed: controller.submitSearch()
                    Keys.onEnterPressed: controller.submitSearch()
                    Keys.onEscapePressed: controller.searchText = ""

                    Connections {
                        target: controller

                        function onSearchTextChanged() {
                            if (search.text !== controller.searchText)
                                search.text = controller.searchText;
                        }
                    }

                    OrvaneIcon {
                        anchors.left: parent.left
                        anchors.leftMargin: OrvaneTheme.space14
                        anchors.verticalCenter: parent.verticalCenter
                        name: "search"
                        size: 20
                        color: OrvaneTheme.muted
                    }

                    OrvaneIconButton {
                        objectName: "clearSearchButton"
                        anchors.right: parent.right
                        anchors.rightMargin: OrvaneTheme.space4
                        anchors.verticalCenter: parent.verticalCenter
                        visible: search.text.length > 0
                        iconName: "close"
                        iconColor: OrvaneTheme.muted
                        tooltip: "Clear search"
                        focusPolicy: Qt.NoFocus
                        onClicked: controller.searchText = ""
                    }
                }

                Label {
                    objectName: "resultCaption"
                    Layout.fillWidth: true
                    text: controller.resultCaption
                    color: OrvaneTheme.muted
                    font.pixelSize: OrvaneTheme.detailSize
                    elide: Text.ElideRight
                }

                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    GridView {
                        id: grid

                        // At most 220 wide, 10 apart, width to height 0.92.
                        readonly property int columns: Math.max(1, Math.ceil((width + 10) / 230))

                        objectName: "productGrid"
                        anchors.fill: parent
                        anchors.rightMargin: -OrvaneTheme.space10
                        visible: controller.searchText.length === 0
                        clip: true
                        model: visible ? controller.products : null
                        cellWidth: width / columns
                        cellHeight: (cellWidth - 10) / 0.92 + 10
                        boundsBehavior: Flickable.StopAtBounds
                        ScrollBar.vertical: ScrollBar {}

                        delegate: FastProductCard {
                            width: grid.cellWidth - 10
                            height: grid.cellHeight - 10
                            onAddRequested: controller.addProduct(productId)
                        }
                    }

                    ListView {
                        id: results

                        objectName: "productList"
                        anchors.fill: parent
                        visible: controller.searchText.length > 0
                        clip: true
                        spacing: OrvaneTheme.space8
                        model: visible ? controller.products : null
                        boundsBehavior: Flickable.StopAtBounds
                        ScrollBar.vertical: ScrollBar {}

                        delegate: ProductTile {
                            width: ListView.view.width
                            onAddRequested: controller.addProduct(productId)
                        }
                    }

                    OrvaneSpinner {
                        anchors.centerIn: parent
                        visible: !controller.loaded
                        size: 36
                        stroke: 3
                    }

                    ColumnLayout {
                        objectName: "emptyProducts"
                        anchors.centerIn: parent
                        visible: controller.loaded && controller.shownCount === 0
                        spacing: OrvaneTheme.space6

                        OrvaneIcon {
                            Layout.alignment: Qt.AlignHCenter
                            name: "box"
                            size: 40
                            color: OrvaneTheme.muted
                        }

                        Label {
                            Layout.alignment: Qt.AlignHCenter
                            text: controller.emptyTitle
                            color: OrvaneTheme.text
                            font.pixelSize: OrvaneTheme.subheadingSize
                            font.weight: Font.DemiBold
                        }

                        Label {
                            Layout.alignment: Qt.AlignHCenter
                            visible: text.length > 0
                            text: controller.emptySubtitle
                            color: OrvaneTheme.muted
                        }
                    }
                }
            }

            Rectangle {
                Layout.fillHeight: true
                implicitWidth: 1
                color: OrvaneTheme.outline
            }

            Rectangle {
                Layout.fillHeight: true
                Layout.preferredWidth: 380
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
                            visible: controller.cartUnits > 0
                            implicitWidth: Math.max(22, unitsLabel.implicitWidth + 12)
                            implicitHeight: 20
                            radius: 10
                            color: OrvaneTheme.accent

                            Label {
                                id: unitsLabel

                                anchors.centerIn: parent
                                text: controller.cartUnits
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
                            model: controller.cart
                            boundsBehavior: Flickable.StopAtBounds
                            ScrollBar.vertical: ScrollBar {}

                            delegate: CartLineTile {
                                width: ListView.view.width
                                onStepRequested: step => controller.adjustQty(productId, step)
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
                            text: controller.totalText
                            color: OrvaneTheme.text
                            font.pixelSize: OrvaneTheme.titleSize
                            font.weight: Font.Bold
                        }
                    }

                    Label {
                        objectName: "cartSummary"
                        Layout.alignment: Qt.AlignRight
                        visible: text.length > 0
                        text: controller.cartSummary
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
                            focusPolicy: Qt.NoFocus
                            text: "Hold sale"
                            actionEnabled: controller.cartUnits > 0 && !controller.busy
                            onClicked: controller.holdSale()
                        }

                        OrvaneButton {
                            objectName: "takePaymentButton"
                            Layout.fillWidth: true
                            Layout.preferredWidth: 2
                            text: "Take payment"
                            focusPolicy: Qt.NoFocus
                            actionEnabled: controller.cartUnits > 0
                            busy: controller.busy
                            onClicked: controller.checkout()
                        }
                    }
                }
            }
        }
    }
}
