import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvane.Pos

// The shell's header: menu, store and cashier, online badge, theme and sign-out.
Rectangle {
    id: header

    required property PosTerminalShellController controller

    signal shortcutsRequested()

    implicitHeight: 56
    color: OrvaneTheme.surface

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: OrvaneTheme.space14
        anchors.rightMargin: OrvaneTheme.space14
        spacing: OrvaneTheme.space10

        OrvaneIconButton {
            objectName: "menuButton"
            iconName: header.controller.sidebarExpanded ? "menu-open" : "menu"
            tooltip: header.controller.menuTooltip
            onClicked: header.controller.toggleSidebar()
        }

        Label {
            objectName: "headerText"
            Layout.fillWidth: true
            text: header.controller.headerText
            color: OrvaneTheme.text
            font.pixelSize: OrvaneTheme.bodyLargeSize
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }

        Rectangle {
            id: badge

            readonly property color tone: header.controller.connection === "online" ? OrvaneTheme.good : header.controller.connection === "unreachable" ? OrvaneTheme.attention : OrvaneTheme.offline

            objectName: "onlineBadge"
            implicitWidth: badgeRow.implicitWidth + 20
            implicitHeight: 30
            radius: height / 2
            color: Qt.alpha(tone, OrvaneTheme.badgeAlpha)
            border.color: Qt.alpha(tone, OrvaneTheme.badgeEdgeAlpha)

            RowLayout {
                id: badgeRow

                anchors.centerIn: parent
                spacing: OrvaneTheme.space6

                OrvaneIcon {
                    name: "wifi"
                    size: 16
                    color: badge.tone
                }

                Label {
                    objectName: "onlineText"
                    text: header.controller.connectionText
                    color: badge.tone
                    font.pixelSize: OrvaneTheme.detailSize
                    font.weight: Font.DemiBold
                }
            }
        }

        OrvaneIconButton {
            objectName: "shortcutsButton"
            iconName: "keyboard"
            tooltip: "Keyboard shortcuts (F1)"
            onClicked: header.shortcutsRequested()
        }

        OrvaneIconButton {
            objectName: "themeButton"
            iconName: header.controller.darkTheme ? "sun" : "moon"
            tooltip: header.controller.themeTooltip
            onClicked: header.controller.toggleTheme()
        }

        OrvaneIconButton {
            objectName: "signOutButton"
            iconName: "logout"
            tooltip: "Sign out"
            onClicked: header.controller.signOut()
        }
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: OrvaneTheme.outline
    }
}
