import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvane.Pos

// A section's heading: its title and what it is for, with the section's actions on its right,
// or under it when stacked.
GridLayout {
    id: heading

    required property string title
    required property string subtitle
    property bool stacked: false

    Layout.fillWidth: true
    columns: stacked ? 1 : children.length

    ColumnLayout {
        Layout.fillWidth: true
        spacing: OrvaneTheme.space4

        Label {
            text: heading.title
            color: OrvaneTheme.text
            font.pixelSize: OrvaneTheme.titleSize
            font.weight: Font.Bold
        }

        Label {
            Layout.fillWidth: true
            text: heading.subtitle
            color: OrvaneTheme.muted
            wrapMode: Text.WordWrap
        }
    }
}
