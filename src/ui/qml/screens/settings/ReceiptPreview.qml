pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvane.Pos

// The test receipt on a strip of paper, laid out for the chosen width in a fixed-width face,
// with the logo as the printer's dots. It follows the header field as it is typed.
SettingsCard {
    id: preview

    required property SettingsController controller

    // The card's width for its rows, given by the screen.
    required property real rowWidth
    // The text shrinks on narrow windows so that a whole line still fits the card.
    readonly property real available: rowWidth - 2 * paperPadding
    readonly property real lineWidth: controller.previewColumns * shown.advanceWidth("0")
    readonly property int paperPadding: OrvaneTheme.space18
    // One printer dot on screen: the receipt font is so many dots wide per character.
    readonly property real dotSize: shown.advanceWidth("0") / controller.dotsPerCharacter
    readonly property int fullTextSize: OrvaneTheme.detailSize
    readonly property int textSize: Math.max(8, Math.min(fullTextSize, Math.floor(fullTextSize * available / (controller.previewColumns * reference.advanceWidth("0")))))

    title: "Receipt preview"
    subtitle: "The test receipt as it lays out on " + controller.previewPaperMm + " mm paper."

    FontMetrics {
        id: reference

        font.family: "monospace"
        font.pixelSize: preview.fullTextSize
    }

    FontMetrics {
        id: shown

        font: receiptText.font
    }

    Rectangle {
        objectName: "receiptPreview"
        Layout.alignment: Qt.AlignHCenter
        implicitWidth: preview.lineWidth + 2 * preview.paperPadding
        implicitHeight: paperColumn.implicitHeight + 2 * preview.paperPadding
        color: OrvaneTheme.paper
        border.width: 1
        border.color: OrvaneTheme.paperEdge

        ColumnLayout {
            id: paperColumn

            x: preview.paperPadding
            y: preview.paperPadding
            spacing: OrvaneTheme.space6

            Image {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: sourceSize.width * preview.dotSize
                Layout.preferredHeight: sourceSize.height * preview.dotSize
                visible: preview.controller.previewLogo.length > 0
                source: preview.controller.previewLogo
                smooth: false
            }

            Text {
                id: receiptText

                objectName: "receiptPreviewText"
                // Its own width counts trailing blanks oddly; the paper's is exact.
                Layout.preferredWidth: preview.lineWidth
                text: preview.controller.previewText
                color: OrvaneTheme.ink
                font.family: "monospace"
                font.pixelSize: preview.textSize
                textFormat: Text.PlainText
            }
        }
    }
}
