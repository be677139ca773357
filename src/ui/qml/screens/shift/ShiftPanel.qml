pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvane.Pos

// One panel of the shift screen: an outlined surface, an optional title with a note on its right
// and a muted line under it, then the panel's own content.
Rectangle {
    id: panel

    property string title
    property string subtitle
    property string aside
    default property alias content: column.data

    implicitHeight: column.implicitHeight + 40
    radius: OrvaneTheme.radius
    color: OrvaneTheme.surface
    border.width: 1
    border.color: OrvaneTheme.outline

    // The controller's tones: the theme's, plus "accent", and empty for plain text.
    function toneColor(tone: string): color {
        return tone === "accent" ? OrvaneTheme.accent : tone === "" ? OrvaneTheme.text : OrvaneTheme.toneColor(tone);
    }

    ColumnLayout {
        id: column

        x: 20
        y: 20
        width: panel.width - 40
        spacing: OrvaneTheme.space12

        RowLayout {
            Layout.fillWidth: true
            visible: panel.title.length > 0
            spacing: OrvaneTheme.space12

            Label {
                Layout.fillWidth: true
                text: panel.title
                color: OrvaneTheme.text
                font.pixelSize: OrvaneTheme.subheadingSize
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }

            Label {
                visible: panel.aside.length > 0
                text: panel.aside
                color: OrvaneTheme.muted
                font.pixelSize: OrvaneTheme.detailSize
            }
        }

        Label {
            Layout.fillWidth: true
            Layout.topMargin: -OrvaneTheme.space6
            visible: panel.subtitle.length > 0
            text: panel.subtitle
            color: OrvaneTheme.muted
            font.pixelSize: OrvaneTheme.detailSize
            wrapMode: Text.WordWrap
        }
    }
}
