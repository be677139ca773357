import QtQuick
import Orvane.Pos

// An amount field. Taking the focus, and every tap or click on it after that, selects what it
// shows, so that typing replaces the amount instead of adding to it; and it takes only amounts
// the controllers read to the cent.
OrvaneTextField {
    id: field

    inputMethodHints: Qt.ImhFormattedNumbersOnly
    // Nine whole digits: read as hundredths, still far inside what a double holds exactly.
    validator: RegularExpressionValidator {
        regularExpression: /[0-9]{0,9}(\.[0-9]{0,2})?/
    }

    // At once, for keys typed straight after a Tab; and again later, as the click or tap that
    // brings the focus places the cursor after the focus came, unless a key was typed since.
    onActiveFocusChanged: {
        if (!activeFocus)
            return;
        field.selectAll();
        const shown = field.text;
        Qt.callLater(() => {
            if (field.text === shown)
                field.selectAll();
        });
    }

    // Every tap, a quick second one (a double tap) included, which the field itself reports
    // with no release of its own.
    TapHandler {
        onTapped: Qt.callLater(field.selectAll) // qmllint disable type
    }
}
