import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvane.Pos

// The one button of the terminal: filled (primary), outlined or text-only (ghost). The label
// shows in capitals; while busy a spinner replaces it and the button cannot be pressed.
Button {
    id: control

    enum Variant { Primary, Outline, Ghost }

    property int variant: OrvaneButton.Primary
    property bool busy: false
    // False when the button has no action at the moment (it shows disabled).
    property bool actionEnabled: true
    property bool fullWidth: false
    // An OrvaneIcon name shown before the label, or empty.
    property string iconName
    property color iconColor: foreground

    readonly property bool filled: variant === OrvaneButton.Primary
    readonly property color foreground: filled ? OrvaneTheme.textOnAccent
                                               : variant === OrvaneButton.Ghost ? OrvaneTheme.accent
                                                                                : OrvaneTheme.text

    enabled: actionEnabled && !busy
    Layout.fillWidth: fullWidth
    implicitHeight: variant === OrvaneButton.Ghost ? 40 : 48
    leftPadding: OrvaneTheme.space18
    rightPadding: OrvaneTheme.space18
    opacity: enabled || busy ? 1 : 0.45
    Accessible.name: text
    // Tab reaches it; a click leaves the focus where it was (the scan target keeps it).
    focusPolicy: Qt.TabFocus

    // Enter presses a focused button too, not only Space (Qt 6.4 has no click()).
    Keys.onReturnPressed: control.clicked()
    Keys.onEnterPressed: control.clicked()

    contentItem: Item {
        id: box

        readonly property real iconSpace: control.iconName.length > 0 ? 22 : 0

        implicitWidth: iconSpace + label.implicitWidth
        implicitHeight: label.implicitHeight

        Row {
            anchors.centerIn: parent
            visible: !control.busy
            spacing: OrvaneTheme.space6

            OrvaneIcon {
                anchors.verticalCenter: parent.verticalCenter
                visible: box.iconSpace > 0
                name: control.iconName
                size: 16
                color: control.iconColor
            }

            Label {
                id: label

                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, box.width - box.iconSpace)
                text: control.text.toUpperCase()
                color: control.foreground
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: control.variant === OrvaneButton.Ghost ? OrvaneTheme.detailSize : OrvaneTheme.smallSize
                font.weight: control.variant === OrvaneButton.Ghost ? Font.Medium : Font.DemiBold
                font.letterSpacing: control.variant === OrvaneButton.Ghost ? 0.6 : 1.4
            }
        }

        OrvaneSpinner {
            anchors.centerIn: parent
            visible: control.busy
            color: control.foreground
        }
    }

    background: Rectangle {
        radius: OrvaneTheme.radius
        color: control.filled ? OrvaneTheme.accent
                              : control.hovered || control.down ? OrvaneTheme.hoverTint
                                                                : "transparent"
        border.width: control.visualFocus ? 2 : control.variant === OrvaneButton.Outline ? 1 : 0
        border.color: control.visualFocus ? (control.filled ? OrvaneTheme.text : OrvaneTheme.accent)
                                          : OrvaneTheme.outline

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            visible: control.filled && control.down
            color: OrvaneTheme.pressedShade
        }
    }
}
