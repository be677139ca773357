import QtQuick
import QtQuick.Controls.Basic
import Orvane.Pos

// A product's stock as a pill: red when out, amber when low, neutral otherwise.
Rectangle {
    id: badge

    property string text
    property string tone: "normal" // "out", "low" or "normal"

    readonly property color toneColor: tone === "out" ? OrvaneTheme.error
                                                      : tone === "low" ? OrvaneTheme.attention : OrvaneTheme.muted

    implicitWidth: label.implicitWidth + 16
    implicitHeight: label.implicitHeight + 6
    radius: height / 2
    color: Qt.alpha(toneColor, OrvaneTheme.badgeAlpha)

    Label {
        id: label

        anchors.centerIn: parent
        text: badge.text
        color: badge.tone === "normal" ? OrvaneTheme.text : badge.toneColor
        font.pixelSize: OrvaneTheme.smallSize
        font.weight: Font.DemiBold
    }
}
