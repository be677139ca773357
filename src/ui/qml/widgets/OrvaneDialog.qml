import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Orvane.Pos

// The frame of the window's dialogs: modal over the dimmed window, centred, on a card. Each
// dialog brings its content, headed by a DialogTitle, and says when it opens and what closing
// answers.
Dialog {
    id: dialog

    // At most this wide and 24 clear of the window's sides; unset, as wide as the content.
    property real maxWidth: 0

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: maxWidth > 0 ? Math.min(maxWidth, parent ? parent.width - 48 : maxWidth) : implicitWidth
    modal: true
    padding: OrvaneTheme.space24

    T.Overlay.modal: Rectangle {
        color: OrvaneTheme.scrim
    }

    background: Rectangle {
        radius: 14
        color: OrvaneTheme.surface
        border.color: OrvaneTheme.outline
        border.width: 1
    }

    header: null
}
