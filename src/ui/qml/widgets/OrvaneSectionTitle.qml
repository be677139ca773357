import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvane.Pos

// A screen's title in capitals, centred, with an optional muted subtitle below.
ColumnLayout {
    id: section

    property string title
    property string subtitle

    Layout.fillWidth: true
    spacing: OrvaneTheme.space8

    Label {
        Layout.fillWidth: true
        text: section.title.toUpperCase()
        color: OrvaneTheme.text
        font.pixelSize: OrvaneTheme.titleSize
        font.bold: true
        font.letterSpacing: 0.5
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
    }

    Label {
        Layout.fillWidth: true
        visible: section.subtitle.length > 0
        text: section.subtitle
        color: OrvaneTheme.muted
        font.pixelSize: OrvaneTheme.bodySize
        lineHeight: 1.45
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
    }
}
