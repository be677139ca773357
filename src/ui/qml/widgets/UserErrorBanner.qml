import QtQuick
import QtQuick.Controls.Basic
import Orvane.Pos

// A failure the user should read: a tinted box with an icon, a title and the message.
Rectangle {
    id: banner

    property string title
    property string message
    // Where the banner covers something, as much as that has room for.
    property int maximumLineCount: 3

    readonly property color tone: OrvaneTheme.error

    implicitHeight: Math.max(icon.height, texts.implicitHeight) + 24
    radius: OrvaneTheme.radius
    color: OrvaneTheme.errorBannerTint
    border.color: OrvaneTheme.errorBannerEdge
    border.width: 1

    OrvaneIcon {
        id: icon

        x: 12
        y: 12
        name: "info"
        size: 20
        color: banner.tone
    }

    // Plain positioning, not layouts: the wrapped message's height follows the given width.
    Column {
        id: texts

        x: icon.x + icon.width + 10
        y: 12
        width: banner.width - x - 12
        spacing: OrvaneTheme.space4

        Label {
            width: parent.width
            text: banner.title
            color: banner.tone
            font.pixelSize: OrvaneTheme.detailSize
            font.weight: Font.DemiBold
            wrapMode: Text.WordWrap
        }

        Label {
            objectName: "bannerMessage"
            width: parent.width
            text: banner.message
            color: OrvaneTheme.text
            font.pixelSize: OrvaneTheme.detailSize
            lineHeight: 1.35
            wrapMode: Text.WordWrap
            maximumLineCount: banner.maximumLineCount
            elide: Text.ElideRight
        }
    }
}
