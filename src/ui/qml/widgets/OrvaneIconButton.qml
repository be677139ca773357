import QtQuick
import QtQuick.Controls.Basic
import Orvane.Pos

// A round icon button with a tooltip; while busy a spinner replaces the icon and it cannot be
// pressed.
AbstractButton {
    id: control

    property string iconName
    property string tooltip
    property bool busy: false
    property bool actionEnabled: true
    property color iconColor: OrvaneTheme.text

    enabled: actionEnabled && !busy
    implicitWidth: 40
    implicitHeight: 40
    opacity: enabled || busy ? 1 : 0.45
    Accessible.name: tooltip
    // Tab reaches it; a click leaves the focus where it was (the scan target keeps it).
    focusPolicy: Qt.TabFocus

    ToolTip.visible: tooltip.length > 0 && (hovered || visualFocus)
    ToolTip.text: tooltip
    ToolTip.delay: 500

    Keys.onReturnPressed: control.clicked()
    Keys.onEnterPressed: control.clicked()

    KeyboardHandoff {
        target: control
        targetBusy: control.busy
    }

    contentItem: Item {
        OrvaneIcon {
            anchors.centerIn: parent
            size: 22
            visible: !control.busy
            name: control.iconName
            color: control.iconColor
        }

        OrvaneSpinner {
            anchors.centerIn: parent
            visible: control.busy
        }
    }

    background: Rectangle {
        radius: width / 2
        color: control.hovered || control.down ? OrvaneTheme.iconButtonHoverTint
                                               : "transparent"
        border.width: control.visualFocus ? 2 : 0
        border.color: OrvaneTheme.accent
    }
}
