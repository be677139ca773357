import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvane.Pos

// A dialog's heading, the first line of its content.
Label {
    Layout.fillWidth: true
    color: OrvaneTheme.text
    font.pixelSize: OrvaneTheme.headingSize
    font.weight: Font.DemiBold
}
