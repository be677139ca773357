pragma Singleton
import QtQuick
import Orvane.Pos

// The light and dark palettes, the type scale and the spacing steps. The root sets `dark`; every
// colour follows it over 200 ms.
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
            error: "#DC2626"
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
            error: "#F87171"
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
