import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvane.Pos

// A labelled control with an optional line of help under it.
ColumnLayout {
    id: field

    property string label
    property string helper
    default property alias control: holder.data

    Layout.fillWidth: true
    Layout.alignment: Qt.AlignTop
    spacing: OrvaneTheme.space6

    OrvaneFieldLabel {
        text: field.label
        // One line: a wrapped label's height would change under a layout already done.
        wrapMode: Text.NoWrap
        elide: Text.ElideRight
    }

    ColumnLayout {
        id: holder

        Layout.fillWidth: true
        spacing: 0
    }

    Label {
        Layout.fillWidth: true
        visible: field.helper.length > 0
        text: field.helper
        color: OrvaneTheme.muted
        font.pixelSize: OrvaneTheme.smallSize
        wrapMode: Text.WordWrap
    }
}
