pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvane.Pos

// One card of the printer panel: a title, a line about it, then its content in a column.
Rectangle {
    id: card

    property string title
    property string subtitle
    default property alias content: body.data

    Layout.fillWidth: true
    implicitHeight: column.implicitHeight + 40
    radius: OrvaneTheme.radius
    color: OrvaneTheme.surface
    border.width: 1
    border.color: OrvaneTheme.outline

    ColumnLayout {
        id: column

        x: 20
        y: 20
        width: card.width - 40
        spacing: OrvaneTheme.space16

        ColumnLayout {
            Layout.fillWidth: true
            spacing: OrvaneTheme.space4

            Label {
                Layout.fillWidth: true
                text: card.title
                color: OrvaneTheme.text
                font.pixelSize: OrvaneTheme.subheadingSize
                font.weight: Font.DemiBold
            }

            Label {
                Layout.fillWidth: true
                visible: card.subtitle.length > 0
                text: card.subtitle
                color: OrvaneTheme.muted
                font.pixelSize: OrvaneTheme.detailSize
                wrapMode: Text.WordWrap
            }
        }

        ColumnLayout {
            id: body

            Layout.fillWidth: true
            spacing: OrvaneTheme.space16
        }
    }
}
