pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Orvane.Pos

// A drop-down chooser drawn like the outlined fields.
ComboBox {
    id: control

    implicitHeight: 48
    leftPadding: OrvaneTheme.space14
    font.pixelSize: OrvaneTheme.bodyLargeSize
    opacity: enabled ? 1 : 0.6

    contentItem: Label {
        rightPadding: control.indicator.width + 8
        text: control.displayText
        color: OrvaneTheme.text
        font: control.font
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }

    indicator: OrvaneIcon {
        x: control.width - width - 12
        y: (control.height - height) / 2
        name: "chevron-down"
        size: 20
        color: OrvaneTheme.muted
    }

    background: Rectangle {
        radius: OrvaneTheme.radius
        color: OrvaneTheme.surface
        border.width: control.activeFocus ? 1.5 : 1
        border.color: control.activeFocus ? OrvaneTheme.accent : OrvaneTheme.outline
    }

    delegate: ItemDelegate {
        id: entry

        required property int index

        width: control.width
        highlighted: control.highlightedIndex === index
        contentItem: Label {
            text: control.textAt(entry.index)
            color: OrvaneTheme.text
            font: control.font
            elide: Text.ElideRight
        }
        background: Rectangle {
            color: entry.highlighted ? OrvaneTheme.highlightTint
                                     : OrvaneTheme.surface
        }
    }

    popup.background: Rectangle {
        radius: OrvaneTheme.radius
        color: OrvaneTheme.surface
        border.color: OrvaneTheme.outline
    }
}
