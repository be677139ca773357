pragma Singleton
import QtQuick

// The light and dark palettes and their tints, the type scale and the spacing steps. The root
// sets `dark`; every colour follows it over 200 ms.
QtObject {
    id: theme

    property bool dark: true
    // Off until the first frame, so that the start-up palette is not animated in.
    property bool animated: false

    readonly property var lightPalette: ({
            accent: "#D96B2B",
            textOnAccent: "#FFFBF5",
            page: "#FBFAF8",
            surface: "#FFFFFF",
            text: "#1C1917",
            muted: "#78716C",
            secondarySurface: "#F5F4F2",
            outline: "#E7E5E4",
            error: "#DC2626",
            noticeBackground: "#292524",
            noticeText: "#FBFAF8"
        })
    readonly property var darkPalette: ({
            accent: "#C2610F",
            textOnAccent: "#FFFBF5",
            page: "#1C1917",
            surface: "#292524",
            text: "#FBFAF8",
            muted: "#A8A29E",
            secondarySurface: "#3D3836",
            outline: Qt.rgba(1, 1, 1, 0.1),
            error: "#F87171",
            noticeBackground: "#F5F4F2",
            noticeText: "#1C1917"
        })
    readonly property var palette: dark ? darkPalette : lightPalette

    property color accent: palette.accent
    property color textOnAccent: palette.textOnAccent
    property color page: palette.page
    property color surface: palette.surface
    property color text: palette.text
    property color muted: palette.muted
    property color secondarySurface: palette.secondarySurface
    property color outline: palette.outline
    property color error: palette.error
    // The notice bar stands out in the other palette's colours, and changes at once.
    readonly property color noticeBackground: palette.noticeBackground
    readonly property color noticeText: palette.noticeText

    Behavior on accent {
        enabled: theme.animated
        ColorAnimation { duration: theme.themeChangeMs }
    }
    Behavior on page {
        enabled: theme.animated
        ColorAnimation { duration: theme.themeChangeMs }
    }
    Behavior on surface {
        enabled: theme.animated
        ColorAnimation { duration: theme.themeChangeMs }
    }
    Behavior on text {
        enabled: theme.animated
        ColorAnimation { duration: theme.themeChangeMs }
    }
    Behavior on muted {
        enabled: theme.animated
        ColorAnimation { duration: theme.themeChangeMs }
    }
    Behavior on secondarySurface {
        enabled: theme.animated
        ColorAnimation { duration: theme.themeChangeMs }
    }
    Behavior on outline {
        enabled: theme.animated
        ColorAnimation { duration: theme.themeChangeMs }
    }
    Behavior on error {
        enabled: theme.animated
        ColorAnimation { duration: theme.themeChangeMs }
    }

    // State colours, the same in both palettes.
    readonly property color good: "#22C55E"
    readonly property color attention: "#F59E0B"
    readonly property color offline: "#F87171"
    readonly property color textOnError: "#FFFFFF"
    // Receipt paper is white whatever the palette, as it prints.
    readonly property color paper: "#FFFFFF"
    readonly property color paperEdge: "#E7E5E4"
    readonly property color ink: "#1C1917"

    // Tints: a colour at a fixed strength over what lies beneath, named for where they show.
    // Those of a palette colour follow it, and so the theme and its change.
    readonly property color scrim: Qt.rgba(0, 0, 0, 0.45) // behind a modal dialog
    readonly property color pressedShade: Qt.rgba(0, 0, 0, 0.12) // on a filled button held down
    readonly property color hoverTint: Qt.alpha(accent, 0.1) // a button or a segment
    readonly property color tileHoverTint: Qt.alpha(accent, 0.08)
    readonly property color iconButtonHoverTint: Qt.alpha(accent, 0.12)
    readonly property color selectedRowTint: Qt.alpha(accent, 0.12)
    readonly property color highlightTint: Qt.alpha(accent, 0.14) // the current menu or list entry
    readonly property color selectedChipTint: Qt.alpha(accent, 0.16)
    readonly property color pressedKeyTint: Qt.alpha(accent, 0.18)
    readonly property color sidebarHoverTint: Qt.alpha(muted, 0.1)
    readonly property color emptyDotTint: Qt.alpha(muted, 0.35) // a PIN digit still to type
    readonly property color warningBannerTint: Qt.alpha(attention, 0.18)
    readonly property color warningBoxTint: Qt.alpha(attention, 0.15)
    readonly property color errorBoxTint: Qt.alpha(error, 0.12)
    readonly property color errorBannerTint: Qt.alpha(error, dark ? 0.12 : 0.08)
    readonly property color errorBannerEdge: Qt.alpha(error, 0.35)
    // Strengths of a tint in a colour the element is given (its tone, its state).
    readonly property real badgeAlpha: 0.14 // a badge, a pill, an icon's well
    readonly property real badgeEdgeAlpha: 0.5
    readonly property real invoiceStatusAlpha: 0.15
    readonly property real summaryIconAlpha: 0.16

    // The colour a controller names by meaning: "good", "attention", "error", else muted.
    function toneColor(tone: string): color {
        return tone === "good" ? good : tone === "attention" ? attention : tone === "error" ? error : muted;
    }

    readonly property int themeChangeMs: 200
    readonly property int radius: 10
    readonly property string fontFamily: "Inter"

    // The type scale, in pixels.
    readonly property int captionSize: 11 // capitals over a group, badges, field labels
    readonly property int smallSize: 12
    readonly property int detailSize: 13
    readonly property int bodySize: 14
    readonly property int bodyLargeSize: 15 // names, fields' text
    readonly property int subheadingSize: 16 // a card's title
    readonly property int amountSize: 17 // a price or total standing alone
    readonly property int headingSize: 18 // a dialog's or a rail's title
    readonly property int headlineSize: 20
    readonly property int titleSize: 22
    readonly property int displaySize: 28
    // Read by a customer a step or two from the counter.
    readonly property int customerLineSize: 24
    readonly property int customerAmountSize: 44
    readonly property int customerHeroSize: 64

    // Spacing steps, in pixels: the gaps, margins and paddings of every layout.
    readonly property int space1: 1
    readonly property int space2: 2
    readonly property int space3: 3
    readonly property int space4: 4
    readonly property int space6: 6
    readonly property int space8: 8
    readonly property int space10: 10
    readonly property int space12: 12
    readonly property int space14: 14
    readonly property int space16: 16
    readonly property int space18: 18
    readonly property int space20: 20
    readonly property int space24: 24
    readonly property int space28: 28
    readonly property int space40: 40
    // A text field's text clears a 20-pixel icon at its start, or an icon button at its end.
    readonly property int fieldIconPadding: 44
    readonly property int fieldButtonPadding: 48
}
