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
    required property CustomerDisplayController customerDisplay
    // The shell's recalled cart, handed over once.
    property var pendingRecall

    signal recallTaken()
    signal outboxChanged()
    signal heldSalesChanged()

    objectName: "posScreen"
    // The scanner types into the search field.
    readonly property Item scanTarget: catalog.searchField

    // A barcode scanner is a keyboard: whatever it types must land in the search field, so the
    // field takes the focus whenever the register comes (back) on screen, and the register's
    // buttons never take it from there. Dialogs hand it back as they close.
    StackView.onActivating: catalog.focusSearch()

    PosScreenController {
        id: controller

        notices: screen.notices
        dialogs: screen.dialogs
        cart: screen.cart
        customerDisplay: screen.customerDisplay
        pendingRecall: screen.pendingRecall
        onRecallTaken: screen.recallTaken()
        onOutboxChanged: screen.outboxChanged()
        onHeldSalesChanged: screen.heldSalesChanged()
    }

    // The counter's keys (the shell's F1 lists them). Dialogs block them while open.
    Shortcut {
        sequence: "F12"
        onActivated: controller.checkout()
    }

    Shortcut {
        sequence: "F4"
        onActivated: controller.holdSale()
    }

    Shortcut {
        sequence: "F2"
        onActivated: controller.setLastLineQuantity()
    }

    Shortcut {
        sequence: "F8"
        onActivated: controller.voidLastLine()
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

            RegisterCatalogPanel {
                id: catalog

                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.margins: OrvaneTheme.space20
                controller: controller
            }

            Rectangle {
                Layout.fillHeight: true
                implicitWidth: 1
                color: OrvaneTheme.outline
            }

            RegisterCartPanel {
                Layout.fillHeight: true
                Layout.preferredWidth: 380
                controller: controller
            }
        }
    }
}
