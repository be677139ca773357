import QtQuick
import QtQuick.Layouts
import Orvane.Pos

// A flat card with a one-pixel outline around a column, at most 420 wide.
Rectangle {
    id: card

    property alias content: column.data
    property real maxWidth: 420
    property real padding: OrvaneTheme.space28

    implicitWidth: maxWidth
    implicitHeight: column.implicitHeight + 2 * padding
    color: OrvaneTheme.surface
    radius: OrvaneTheme.radius
    border.color: OrvaneTheme.outline
    border.width: 1

    ColumnLayout {
        id: column

        // Not filling the card: the card's height follows the column's.
        x: card.padding
        y: card.padding
        width: card.width - 2 * card.padding
        spacing: OrvaneTheme.space14
    }
}
