pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvane.Pos

// Opening the cash drawer without a sale: a reason, then a supervisor's or manager's PIN.
// Every opening is kept and counted on the X- and Z-Reports.
ShiftPanel {
    id: panel

    required property ShiftDrawerController controller

    objectName: "noSaleDrawerPanel"
    title: "Open drawer"
    subtitle: panel.controller.hasSession
              ? "Opened without a sale this shift: %1".arg(panel.controller.drawerOpenedWithoutSale)
              : "Needs a supervisor or manager PIN and a reason."

    RowLayout {
        Layout.fillWidth: true
        spacing: OrvaneTheme.space12

        OrvaneTextField {
            objectName: "noSaleReasonField"
            Layout.fillWidth: true
            hint: "Reason, e.g. change for the safe"
            text: panel.controller.noSaleReason
            onTextEdited: panel.controller.noSaleReason = text
            onAccepted: panel.controller.openDrawer()
        }

        OrvaneButton {
            objectName: "openDrawerButton"
            text: "Open drawer"
            iconName: "cash"
            actionEnabled: !panel.controller.busy
            onClicked: panel.controller.openDrawer()
        }
    }
}
