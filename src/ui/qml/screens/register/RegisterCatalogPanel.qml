pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvane.Pos

// The register's catalog: the search field a scanner types into, and the products as a grid,
// or as a list of what the search finds.
ColumnLayout {
    id: panel

    required property PosScreenController controller
    // Where scans land.
    readonly property Item searchField: search

    // A scanner types into the search field: the register hands it the focus.
    function focusSearch() {
        search.forceActiveFocus();
    }

    spacing: OrvaneTheme.space10

    OrvaneTextField {
        id: search

        objectName: "searchField"
        hint: "Search by part number, SKU, or name…"
        leftPadding: OrvaneTheme.fieldIconPadding
        rightPadding: OrvaneTheme.fieldButtonPadding
        focus: true
        onTextEdited: panel.controller.searchText = text
        // A scanner types the code and Enter.
        Keys.onReturnPressed: panel.controller.submitSearch()
        Keys.onEnterPressed: panel.controller.submitSearch()
        Keys.onEscapePressed: panel.controller.searchText = ""

        Connections {
            target: panel.controller

            function onSearchTextChanged() {
                if (search.text !== panel.controller.searchText)
                    search.text = panel.controller.searchText;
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
            onClicked: panel.controller.searchText = ""
        }
    }

    Label {
        objectName: "resultCaption"
        Layout.fillWidth: true
        text: panel.controller.resultCaption
        color: OrvaneTheme.muted
        font.pixelSize: OrvaneTheme.detailSize
        elide: Text.ElideRight
    }

    Item {
        Layout.fillWidth: true
        Layout.fillHeight: true

        GridView {
            id: grid

            // At most 220 wide, a gap apart, width to height 0.92.
            readonly property int gap: OrvaneTheme.space10
            readonly property int columns: Math.max(1, Math.ceil((width + gap) / (220 + gap)))

            objectName: "productGrid"
            anchors.fill: parent
            anchors.rightMargin: -gap
            visible: panel.controller.searchText.length === 0
            clip: true
            model: visible ? panel.controller.products : null
            cellWidth: width / columns
            cellHeight: (cellWidth - gap) / 0.92 + gap
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            delegate: FastProductCard {
                width: grid.cellWidth - grid.gap
                height: grid.cellHeight - grid.gap
                onAddRequested: panel.controller.addProduct(productId)
            }
        }

        ListView {
            id: results

            objectName: "productList"
            anchors.fill: parent
            visible: panel.controller.searchText.length > 0
            clip: true
            spacing: OrvaneTheme.space8
            model: visible ? panel.controller.products : null
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            delegate: ProductTile {
                width: ListView.view.width
                onAddRequested: panel.controller.addProduct(productId)
            }
        }

        OrvaneSpinner {
            anchors.centerIn: parent
            visible: !panel.controller.loaded
            size: 36
            stroke: 3
        }

        ColumnLayout {
            objectName: "emptyProducts"
            anchors.centerIn: parent
            visible: panel.controller.loaded && panel.controller.shownCount === 0
            spacing: OrvaneTheme.space6

            OrvaneIcon {
                Layout.alignment: Qt.AlignHCenter
                name: "box"
                size: 40
                color: OrvaneTheme.muted
            }

            Label {
                Layout.alignment: Qt.AlignHCenter
                text: panel.controller.emptyTitle
                color: OrvaneTheme.text
                font.pixelSize: OrvaneTheme.subheadingSize
                font.weight: Font.DemiBold
            }

            Label {
                Layout.alignment: Qt.AlignHCenter
                visible: text.length > 0
                text: panel.controller.emptySubtitle
                color: OrvaneTheme.muted
            }
        }
    }
}
