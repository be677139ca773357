import QtQuick
import QtQuick.Controls.Basic
import Orvane.Pos

// An on/off row: a title and an optional subtitle on the left, the switch on the right. The
// whole row toggles.
Switch {
    id: control

    property string subtitle

    padding: 0
    spacing: OrvaneTheme.space16
    rightPadding: implicitIndicatorWidth + spacing
    opacity: enabled ? 1 : 0.45
    Accessible.name: text

    indicator: Rectangle {
        x: control.width - width
        y: (control.height - height) / 2
        implicitWidth: 44
        implicitHeight: 24
        radius: height / 2
        color: control.checked ? OrvaneTheme.accent : OrvaneTheme.secondarySurface
        border.width: control.visualFocus ? 2 : control.checked ? 0 : 1
        border.color: control.visualFocus ? OrvaneTheme.text : OrvaneTheme.outline

        Rectangle {
            x: control.checked ? parent.width - width - 3 : 3
            y: 3
            width: parent.height - 6
            height: width
            radius: width / 2
            color: control.checked ? OrvaneTheme.textOnAccent : OrvaneTheme.muted

            Behavior on x {
                NumberAnimation { duration: 120 }
            }
        }
    }

    contentItem: Column {
        spacing: OrvaneTheme.space2

        Label {
            width: parent.width
            text: control.text
            color: OrvaneTheme.text
            font.pixelSize: OrvaneTheme.bodyLargeSize
            font.weight: Font.Medium
            wrapMode: Text.WordWrap
        }

        Label {
            width: parent.width
            visible: control.subtitle.length > 0
            text: control.subtitle
            color: OrvaneTheme.muted
            font.pixelSize: OrvaneTheme.detailSize
            wrapMode: Text.WordWrap
        }
    }
}
