pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvane.Pos

// One line of the invoice: what was sold and returned, and the units to return now.
RowLayout {
    id: row

    required property var line
    required property int index
    required property ReturnsController controller

    spacing: OrvaneTheme.space12

    OrvaneIcon {
        Layout.alignment: Qt.AlignTop
        name: row.line.serial ? "qr-code" : "box"
        size: 22
        color: OrvaneTheme.muted
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: OrvaneTheme.space2

        Label {
            Layout.fillWidth: true
            text: row.line.description
            color: OrvaneTheme.text
            font.weight: Font.Medium
            elide: Text.ElideRight
        }

        Label {
            Layout.fillWidth: true
            text: row.line.details
            color: OrvaneTheme.muted
            font.pixelSize: OrvaneTheme.smallSize
            wrapMode: Text.WordWrap
        }
    }

    ColumnLayout {
        spacing: OrvaneTheme.space4

        Label {
            Layout.alignment: Qt.AlignRight
            text: row.line.amount
            color: OrvaneTheme.text
            font.weight: Font.DemiBold
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            visible: row.line.stepper
            spacing: OrvaneTheme.space2

            OrvaneIconButton {
                objectName: "returnMinus_" + row.index
                iconName: "minus"
                tooltip: "One less"
                actionEnabled: row.line.canLower
                onClicked: row.controller.stepReturn(row.line.lineId, -1)
            }

            Label {
                objectName: "returnQuantity_" + row.index
                text: "Return " + row.line.quantity
                color: OrvaneTheme.text
                font.pixelSize: OrvaneTheme.detailSize
            }

            OrvaneIconButton {
                objectName: "returnPlus_" + row.index
                iconName: "plus"
                tooltip: "One more"
                actionEnabled: row.line.canRaise
                onClicked: row.controller.stepReturn(row.line.lineId, 1)
            }
        }
    }
}
