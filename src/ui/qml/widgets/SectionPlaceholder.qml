import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvane.Pos

// Stands in for a screen that this version of the terminal does not have yet.
Rectangle {
    id: placeholder

    property string title

    objectName: "sectionPlaceholder"
    color: OrvaneTheme.page

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(420, parent.width - 48)
        spacing: OrvaneTheme.space8

        Label {
            Layout.fillWidth: true
            text: placeholder.title
            color: OrvaneTheme.text
            font.pixelSize: OrvaneTheme.headlineSize
            font.weight: Font.DemiBold
            horizontalAlignment: Text.AlignHCenter
        }

        Label {
            Layout.fillWidth: true
            text: "This section is not available on this terminal yet."
            color: OrvaneTheme.muted
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
    }
}
