import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvane.Pos

// A page's flat title bar: an optional way back, the title, then the page's actions.
Rectangle {
    id: bar

    property string title
    property bool showBack: false
    default property alias actions: actionRow.data

    signal back()

    Layout.fillWidth: true
    implicitHeight: 56
    color: OrvaneTheme.surface

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: bar.showBack ? 8 : 20
        anchors.rightMargin: OrvaneTheme.space12
        spacing: OrvaneTheme.space8

        OrvaneIconButton {
            objectName: "titleBarBack"
            visible: bar.showBack
            iconName: "arrow-back"
            tooltip: "Back"
            onClicked: bar.back()
        }

        Label {
            Layout.fillWidth: true
            text: bar.title
            color: OrvaneTheme.text
            font.pixelSize: OrvaneTheme.bodySize
            font.weight: Font.DemiBold
            font.letterSpacing: 1.2
            elide: Text.ElideRight
        }

        RowLayout {
            id: actionRow

            spacing: OrvaneTheme.space4
        }
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: OrvaneTheme.outline
    }
}
