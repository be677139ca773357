import QtQuick

// Hands the keyboard on to the next control when the control holding it is disabled under it (a
// press that uses its action up: "−" down to none, the Z-report that closes the till), rather
// than let it fall back to the window's start. A disabled item keeps its focus flag but loses
// the active focus.
QtObject {
    id: handoff

    required property Item target
    // A target that is disabled only while it works keeps the keyboard for when it is done.
    property bool targetBusy: false
    readonly property bool targetEnabled: target.enabled

    // Once the press has settled: the same change may enable the control next in line ("+").
    function handOn() {
        if (!target.enabled && target.focus)
            target.nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
    }

    onTargetEnabledChanged: {
        if (!targetEnabled && target.focus && !targetBusy)
            Qt.callLater(handoff.handOn) // qmllint disable type
    }
}
