import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvane.Pos

// The cashier's parked carts: recall one to the register, or delete it.
//
// Not "ComponentBehavior: Bound": Qt 6.4 will not let a Loader or StackView create a
// bound component.
Rectangle {
    id: screen

    required property NoticeQueue notices
    required property DialogHost dialogs
    // The session's cart: a recall over it asks first.
    required property RegisterCartModel cart

    // A HeldCartSnapshot for the shell to take to the register.
    signal recalled(var snapshot)

    objectName: "heldSalesScreen"
    color: OrvaneTheme.page

    HeldSalesController {
        id: controller

        notices: screen.notices
        dialogs: screen.dialogs
        cart: screen.cart
        onRecalled: snapshot => screen.recalled(snapshot)
    }

    ScrollView {
        id: scroller

        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            x: (scroller.availableWidth - width) / 2
            width: Math.min(720, scroller.availableWidth - 48)
            spacing: OrvaneTheme.space16

            Item {
                implicitHeight: 12
            }

            SectionHeading {
                title: "Held sales"
                subtitle: "Parked carts on this terminal. Recall to continue checkout."

                OrvaneIconButton {
                    objectName: "heldRefreshButton"
                    iconName: "refresh"
                    tooltip: "Refresh"
                    actionEnabled: !controller.loading
                    onClicked: controller.refresh()
                }
            }

            OrvaneSpinner {
                Layout.alignment: Qt.AlignHCenter
                visible: controller.loading
                size: 36
                stroke: 3
            }

            ColumnLayout {
                objectName: "noHeldSales"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: OrvaneTheme.space40
                visible: !controller.loading && controller.rows.length === 0
                spacing: OrvaneTheme.space8

                OrvaneIcon {
                    Layout.alignment: Qt.AlignHCenter
                    name: "pause-circle"
                    size: 40
                    color: OrvaneTheme.muted
                }

                Label {
                    text: "No held sales."
                    color: OrvaneTheme.muted
                    font.pixelSize: OrvaneTheme.bodyLargeSize
                }
            }

            Rectangle {
                Layout.fillWidth: true
                visible: controller.rows.length > 0
                implicitHeight: rowsColumn.implicitHeight
                radius: OrvaneTheme.radius
                color: OrvaneTheme.surface
                border.width: 1
                border.color: OrvaneTheme.outline

                ColumnLayout {
                    id: rowsColumn

                    width: parent.width
                    spacing: 0

                    Repeater {
                        model: controller.rows

                        delegate: ColumnLayout {
                            id: row

                            required property var modelData
                            required property int index

                            Layout.fillWidth: true
                            spacing: 0

                            Rectangle {
                                Layout.fillWidth: true
                                visible: row.index > 0
                                implicitHeight: 1
                                color: OrvaneTheme.outline
                            }

                            RowLayout {
                                Layout.fillWidth: true
                                Layout.margins: OrvaneTheme.space14
                                spacing: OrvaneTheme.space14

                                Rectangle {
                                    implicitWidth: 40
                                    implicitHeight: 40
                                    radius: 8
                                    color: Qt.alpha(OrvaneTheme.accent, OrvaneTheme.badgeAlpha)

                                    OrvaneIcon {
                                        anchors.centerIn: parent
                                        name: "pause-circle"
                                        size: 22
                                        color: OrvaneTheme.accent
                                    }
                                }

                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: OrvaneTheme.space2

                                    Label {
                                        Layout.fillWidth: true
                                        text: row.modelData.label
                                        color: OrvaneTheme.text
                                        font.pixelSize: OrvaneTheme.bodyLargeSize
                                        font.weight: Font.DemiBold
                                        elide: Text.ElideRight
                                    }

                                    Label {
                                        Layout.fillWidth: true
                                        text: row.modelData.subtitle
                                        color: OrvaneTheme.muted
                                        font.pixelSize: OrvaneTheme.detailSize
                                        elide: Text.ElideRight
                                    }
                                }

                                OrvaneButton {
                                    objectName: "recallButton_" + row.index
                                    variant: OrvaneButton.Ghost
                                    text: "Recall"
                                    onClicked: controller.recall(row.modelData.id)
                                }

                                OrvaneIconButton {
                                    objectName: "deleteButton_" + row.index
                                    iconName: "trash"
                                    iconColor: OrvaneTheme.error
                                    tooltip: "Delete"
                                    onClicked: controller.remove(row.modelData.id)
                                }
                            }
                        }
                    }
                }
            }

            Item {
                implicitHeight: 24
            }
        }
    }
}
