pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Orvane.Pos

// The sections, with labels when expanded and icons alone when collapsed; the held and sync
// items carry their counts.
Rectangle {
    id: sidebar

    required property PosTerminalShellController controller

    objectName: "sidebar"
    implicitWidth: controller.sidebarExpanded ? 220 : 68
    color: OrvaneTheme.surface
    clip: true

    Behavior on implicitWidth {
        NumberAnimation { duration: 200; easing.type: Easing.InOutQuad }
    }

    Column {
        anchors.fill: parent
        anchors.margins: OrvaneTheme.space10
        spacing: OrvaneTheme.space4

        Repeater {
            model: sidebar.controller.sections

            AbstractButton {
                id: item

                required property var modelData

                readonly property bool selected: sidebar.controller.sectionKey === modelData.key
                readonly property color tone: selected ? OrvaneTheme.accent : OrvaneTheme.muted
                readonly property string badge: sidebar.controller.badges[modelData.key] ?? ""

                objectName: "sidebarItem_" + modelData.key
                width: parent.width
                height: 48
                Accessible.name: modelData.label
                focusPolicy: Qt.TabFocus
                onClicked: sidebar.controller.selectSection(modelData.key)

                background: Rectangle {
                    radius: OrvaneTheme.radius
                    color: item.selected ? OrvaneTheme.highlightTint
                                         : item.hovered ? OrvaneTheme.sidebarHoverTint
                                                        : "transparent"
                    border.width: item.visualFocus ? 2 : 0
                    border.color: OrvaneTheme.accent
                }

                contentItem: Item {
                    OrvaneIcon {
                        id: icon

                        x: sidebar.controller.sidebarExpanded ? 12 : (item.width - width) / 2
                        anchors.verticalCenter: parent.verticalCenter
                        name: item.modelData.icon
                        color: item.tone

                        Rectangle {
                            objectName: "badge_" + item.modelData.key
                            visible: item.badge.length > 0
                            x: parent.width - width / 2
                            y: -height / 2 + 2
                            width: Math.max(height, badgeText.implicitWidth + 8)
                            height: 18
                            radius: height / 2
                            color: OrvaneTheme.accent

                            Label {
                                id: badgeText

                                objectName: "badgeText_" + item.modelData.key
                                anchors.centerIn: parent
                                text: item.badge
                                color: "white"
                                font.pixelSize: OrvaneTheme.captionSize
                                font.bold: true
                            }
                        }
                    }

                    Label {
                        anchors.left: icon.right
                        anchors.leftMargin: OrvaneTheme.space14
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        visible: sidebar.controller.sidebarExpanded
                        text: item.modelData.label
                        color: item.tone
                        font.pixelSize: OrvaneTheme.bodySize
                        font.weight: item.selected ? Font.Bold : Font.Medium
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }

    Rectangle {
        anchors.right: parent.right
        width: 1
        height: parent.height
        color: OrvaneTheme.outline
    }
}
