import QtQuick
import QtQuick.Controls.Basic
import Orvane.Pos

// The current transient notice, at the bottom of the window; a tap ends it early.
Rectangle {
    id: bar

    required property NoticeQueue queue

    objectName: "noticeBar"
    visible: queue.current.length > 0
    width: Math.min(560, (parent ? parent.width : 600) - 48)
    height: text.implicitHeight + 28
    radius: OrvaneTheme.radius
    color: OrvaneTheme.noticeBackground

    Label {
        id: text

        objectName: "noticeText"
        x: 14
        y: 14
        width: parent.width - 28
        text: bar.queue.current
        color: OrvaneTheme.noticeText
        font.pixelSize: OrvaneTheme.bodySize
        wrapMode: Text.WordWrap
    }

    TapHandler {
        onTapped: bar.queue.dismiss()
    }
}
