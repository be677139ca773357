import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvane.Pos

// The manager hub: the branch's inventory and staff from the back office, and the device
// settings as a page of their own.
//
// Not "ComponentBehavior: Bound": Qt 6.4 will not let a Loader or StackView create a
// bound component.
Rectangle {
    id: screen

    required property NoticeQueue notices
    required property DialogHost dialogs

    objectName: "managerHubScreen"
    color: OrvaneTheme.page
    focus: true

    ManagerHubController {
        id: controller

        notices: screen.notices
        dialogs: screen.dialogs
    }

    StackView {
        id: pages

        objectName: "hubPages"
        anchors.fill: parent
        initialItem: hubPage
    }

    Component {
        id: hubPage

        ColumnLayout {
            spacing: 0

            OrvaneTitleBar {
                title: "Manager Hub"

                OrvaneIconButton {
                    objectName: "hubActivityButton"
                    iconName: "report"
                    tooltip: "Activity"
                    onClicked: pages.push(activityPage)
                }

                OrvaneIconButton {
                    objectName: "hubSettingsButton"
                    iconName: "gear"
                    tooltip: "Settings"
                    onClicked: pages.push(settingsPage)
                }

                OrvaneIconButton {
                    objectName: "hubRefreshButton"
                    iconName: "refresh"
                    tooltip: "Refresh"
                    actionEnabled: !controller.loading
                    onClicked: controller.refresh()
                }

                OrvaneButton {
                    objectName: "hubResetButton"
                    variant: OrvaneButton.Ghost
                    text: "Reset terminal"
                    onClicked: controller.resetTerminal()
                }

                OrvaneButton {
                    objectName: "hubSignOutButton"
                    variant: OrvaneButton.Ghost
                    text: "Sign out"
                    onClicked: controller.signOut()
                }
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                OrvaneSpinner {
                    anchors.centerIn: parent
                    visible: controller.loading
                    size: 36
                    stroke: 3
                }

                Label {
                    objectName: "hubError"
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, parent.width - 48)
                    visible: !controller.loading && controller.errorText.length > 0
                    text: controller.errorText
                    color: OrvaneTheme.error
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                }

                ScrollView {
                    anchors.fill: parent
                    visible: !controller.loading && controller.errorText.length === 0
                    contentWidth: availableWidth

                    ColumnLayout {
                        width: Math.min(760, parent.width - 48)
                        x: (parent.width - width) / 2
                        spacing: OrvaneTheme.space8

                        Item {
                            implicitHeight: 16
                        }

                        Label {
                            objectName: "hubWelcome"
                            Layout.fillWidth: true
                            text: controller.welcomeText
                            color: OrvaneTheme.text
                            font.pixelSize: OrvaneTheme.titleSize
                            font.weight: Font.DemiBold
                            wrapMode: Text.WordWrap
                        }

                        Label {
                            objectName: "hubSummary"
                            Layout.fillWidth: true
                            text: controller.summaryText
                            color: OrvaneTheme.muted
                            wrapMode: Text.WordWrap
                        }

                        Label {
                            Layout.topMargin: OrvaneTheme.space16
                            text: "Inventory"
                            color: OrvaneTheme.text
                            font.pixelSize: OrvaneTheme.subheadingSize
                            font.weight: Font.DemiBold
                        }

                        Repeater {
                            model: controller.productRows

                            Rectangle {
                                id: row

                                required property var modelData

                                Layout.fillWidth: true
                                implicitHeight: rowContent.implicitHeight + 20
                                radius: OrvaneTheme.radius
                                color: OrvaneTheme.surface
                                border.color: OrvaneTheme.outline

                                RowLayout {
                                    id: rowContent

                                    x: 16
                                    width: parent.width - 32
                                    anchors.verticalCenter: parent.verticalCenter
                                    spacing: OrvaneTheme.space12

                                    ColumnLayout {
                                        Layout.fillWidth: true
                                        spacing: OrvaneTheme.space2

                                        Label {
                                            Layout.fillWidth: true
                                            text: row.modelData.sku
                                            color: OrvaneTheme.text
                                            font.weight: Font.DemiBold
                                            elide: Text.ElideRight
                                        }

                                        Label {
                                            Layout.fillWidth: true
                                            text: row.modelData.description
                                            color: OrvaneTheme.muted
                                            font.pixelSize: OrvaneTheme.detailSize
                                            elide: Text.ElideRight
                                        }
                                    }

                                    Label {
                                        text: row.modelData.price
                                        color: OrvaneTheme.text
                                        font.weight: Font.DemiBold
                                    }
                                }
                            }
                        }

                        Label {
                            objectName: "hubMore"
                            visible: controller.moreText.length > 0
                            text: controller.moreText
                            color: OrvaneTheme.muted
                        }

                        Item {
                            implicitHeight: 24
                        }
                    }
                }
            }
        }
    }

    Component {
        id: activityPage

        ColumnLayout {
            spacing: 0

            OrvaneTitleBar {
                title: "Activity"
                showBack: true
                onBack: pages.pop()
            }

            ActivityScreen {
                Layout.fillWidth: true
                Layout.fillHeight: true
                notices: screen.notices
                dialogs: screen.dialogs
            }
        }
    }

    Component {
        id: settingsPage

        ColumnLayout {
            spacing: 0

            OrvaneTitleBar {
                title: "Settings"
                showBack: true
                onBack: pages.pop()
            }

            SettingsScreen {
                Layout.fillWidth: true
                Layout.fillHeight: true
                notices: screen.notices
                dialogs: screen.dialogs
            }
        }
    }
}
