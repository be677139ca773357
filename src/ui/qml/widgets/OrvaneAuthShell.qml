import QtQuick
import QtQuick.Controls.Basic
import Orvane.Pos

// The page of the sign-in style screens: their column in a card, centred, scrolling when the
// window is too short.
FocusScope {
    id: shell

    default property alias content: card.content
    readonly property real margin: OrvaneTheme.space24

    Rectangle {
        anchors.fill: parent
        color: OrvaneTheme.page
    }

    Flickable {
        id: flick

        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, card.height + 2 * shell.margin)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ScrollBar.vertical: ScrollBar {}

        OrvaneCard {
            id: card

            width: Math.min(maxWidth, flick.width - 2 * shell.margin)
            height: implicitHeight
            x: (flick.width - width) / 2
            y: Math.max(shell.margin, (flick.height - height) / 2)
        }
    }
}
