pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls

// The root window: one page per stage of the terminal. Until start-up has chosen a stage it
// shows the loading page.
ApplicationWindow {
    id: root

    width: 1280
    height: 800
    visible: true
    title: Qt.application.displayName
    color: "#0f172a"

    Item {
        id: loadingPage

        objectName: "loadingPage"
        anchors.fill: parent

        BusyIndicator {
            anchors.centerIn: parent
            running: true
            palette.dark: "#e2e8f0" // the Basic spinner's own grey vanishes on the dark page
        }
    }
}
