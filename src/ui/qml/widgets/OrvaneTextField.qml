import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvane.Pos

// An outlined text field; the outline turns to the accent colour while it has focus.
TextField {
    id: field

    // Shown while the field is empty, focused or not (unlike the Basic placeholder).
    property string hint

    Layout.fillWidth: true
    implicitHeight: 48
    leftPadding: OrvaneTheme.space14
    rightPadding: OrvaneTheme.space14
    color: OrvaneTheme.text
    selectionColor: OrvaneTheme.accent
    selectedTextColor: OrvaneTheme.textOnAccent
    font.pixelSize: OrvaneTheme.bodyLargeSize
    selectByMouse: true
    opacity: enabled ? 1 : 0.6

    background: Rectangle {
        radius: OrvaneTheme.radius
        color: OrvaneTheme.surface
        border.width: field.activeFocus ? 1.5 : 1
        border.color: field.activeFocus ? OrvaneTheme.accent : OrvaneTheme.outline
    }

    Label {
        x: field.leftPadding
        width: field.width - field.leftPadding - field.rightPadding
        anchors.verticalCenter: parent.verticalCenter
        visible: field.length === 0 && field.preeditText.length === 0
        text: field.hint
        font: field.font
        color: OrvaneTheme.muted
        opacity: 0.7
        horizontalAlignment: field.horizontalAlignment
        elide: Text.ElideRight
    }
}
