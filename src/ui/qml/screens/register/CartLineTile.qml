import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvane.Pos

// One line of the cart with its quantity stepper and its totals. A unit sold with its serial
// number shows the serial, and its line can only be taken out.
Item {
    id: line

    required property int index
    required property string productId
    required property string serialNumber
    required property string description
    required property string sku
    required property int quantity
    required property string lineTotal
    required property string unitPrice

    signal stepRequested(int step)
    signal removeRequested

    implicitHeight: row.implicitHeight + 16

    RowLayout {
        id: row

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: OrvaneTheme.space6

        ColumnLayout {
            Layout.fillWidth: true
            spacing: OrvaneTheme.space2

            Label {
                Layout.fillWidth: true
                text: line.description
                color: OrvaneTheme.text
                font.pixelSize: OrvaneTheme.bodySize
                font.weight: Font.Medium
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }

            Label {
                Layout.fillWidth: true
                text: line.serialNumber ? line.sku + " · S/N " + line.serialNumber : line.sku
                color: OrvaneTheme.muted
                font.pixelSize: OrvaneTheme.smallSize
                elide: Text.ElideRight
            }
        }

        OrvaneIconButton {
            objectName: "minus_" + line.productId
            iconName: "minus"
            tooltip: line.serialNumber ? "Take this unit out" : "Remove one"
            onClicked: line.serialNumber ? line.removeRequested() : line.stepRequested(-1)
        }

        Label {
            Layout.minimumWidth: 22
            horizontalAlignment: Text.AlignHCenter
            text: line.quantity
            color: OrvaneTheme.text
            font.pixelSize: OrvaneTheme.bodyLargeSize
            font.weight: Font.DemiBold
        }

        OrvaneIconButton {
            objectName: "plus_" + line.productId
            visible: !line.serialNumber
            iconName: "plus"
            tooltip: "Add one"
            onClicked: line.stepRequested(1)
        }

        ColumnLayout {
            Layout.minimumWidth: 88
            spacing: OrvaneTheme.space2

            Label {
                Layout.alignment: Qt.AlignRight
                text: line.lineTotal
                color: OrvaneTheme.text
                font.pixelSize: OrvaneTheme.bodySize
                font.weight: Font.Bold
            }

            Label {
                Layout.alignment: Qt.AlignRight
                text: line.unitPrice
                color: OrvaneTheme.muted
                font.pixelSize: OrvaneTheme.smallSize
            }
        }
    }
}
