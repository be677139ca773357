import QtQuick
import QtQuick.Layouts
import Orvane.Pos

// The brand and the screen's title. A failure shows over them while it has a message: in the
// form's flow it would push the fields and keys down as it came and went.
Item {
    id: heading

    property alias title: sectionTitle.title
    property alias subtitle: sectionTitle.subtitle
    property alias banner: errorBanner

    Layout.fillWidth: true
    implicitHeight: column.implicitHeight

    ColumnLayout {
        id: column

        width: parent.width
        spacing: OrvaneTheme.space14
        // The banner is tinted, not opaque.
        opacity: errorBanner.visible ? 0 : 1

        BrandMark {}

        OrvaneSectionTitle {
            id: sectionTitle
        }
    }

    // Within the room of the brand and the title, never beyond the card's top or over the
    // fields: a long message gives up its last lines.
    UserErrorBanner {
        id: errorBanner

        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        height: Math.min(implicitHeight, parent.height)
        maximumLineCount: 2
        clip: true
        visible: message.length > 0
    }
}
