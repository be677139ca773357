import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvane.Pos

// The small capitals label above a field.
Label {
    Layout.fillWidth: true
    color: OrvaneTheme.muted
    font.pixelSize: OrvaneTheme.captionSize
    font.weight: Font.DemiBold
    font.letterSpacing: 1.2
    wrapMode: Text.WordWrap
}
