import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvane.Pos

// Device options: the receipt printer of this terminal, chosen, tested and saved, beside the
// terminal's identity. Nothing is stored until "Save settings"; "Test print" uses the draft.
//
// Not "ComponentBehavior: Bound": Qt 6.4 will not let a Loader or StackView create a
// bound component.
Rectangle {
    id: screen

    required property NoticeQueue notices
    required property DialogHost dialogs
    // The rail stands beside the printer panel from this width, above it below.
    readonly property bool wide: width >= 900
    // The width inside a panel card, from the window's width rather than from the layouts: a
    // layout that changes its columns while its parent lays it out is not laid out again.
    readonly property real cardRowWidth: Math.min(1180, scroller.availableWidth - 48) - (wide ? 320 + 18 : 0) - 40

    objectName: "settingsScreen"
    color: OrvaneTheme.page

    SettingsController {
        id: controller

        notices: screen.notices
        dialogs: screen.dialogs
    }

    ScrollView {
        id: scroller

        objectName: "settingsScroller"
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            x: (scroller.availableWidth - width) / 2
            width: Math.min(1180, scroller.availableWidth - 48)
            spacing: OrvaneTheme.space18

            Item {
                implicitHeight: 6
            }

            SectionHeading {
                title: "Device Options"
                subtitle: "Configure receipt printing and review terminal identity for this register."

                OrvaneIconButton {
                    objectName: "settingsRefreshButton"
                    iconName: "refresh"
                    tooltip: "Refresh printer list"
                    actionEnabled: !controller.loadingPrinters
                    onClicked: controller.refreshPrinters()
                }
            }

            GridLayout {
                Layout.fillWidth: true
                columns: screen.wide ? 2 : 1
                columnSpacing: OrvaneTheme.space18
                rowSpacing: OrvaneTheme.space18

                TerminalRail {
                    Layout.row: 0
                    Layout.column: 0
                    Layout.preferredWidth: screen.wide ? 320 : -1
                    Layout.fillWidth: !screen.wide
                    Layout.alignment: Qt.AlignTop
                    controller: controller
                }

                ColumnLayout {
                    Layout.row: screen.wide ? 0 : 1
                    Layout.column: screen.wide ? 1 : 0
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    spacing: OrvaneTheme.space18

                    SettingsCard {
                        title: "Receipt printer"
                        subtitle: "Configure the printer used at checkout. Supports thermal, network, USB, serial, Bluetooth, and office printers."

                        OrvaneSwitch {
                            objectName: "autoPrintSwitch"
                            Layout.fillWidth: true
                            text: "Auto-print receipts"
                            subtitle: "Print automatically after each sale"
                            checked: controller.autoPrint
                            onToggled: controller.autoPrint = checked
                        }

                        SettingsField {
                            label: "Printer type"
                            helper: controller.typeDescription

                            OrvaneComboBox {
                                objectName: "printerTypeChooser"
                                Layout.fillWidth: true
                                model: controller.printerTypeLabels
                                currentIndex: controller.printerTypeIndex
                                onActivated: index => controller.printerTypeIndex = index
                            }
                        }
                    }

                    SettingsCard {
                        objectName: "connectionCard"
                        visible: !controller.printingOff
                        title: "Connection & output"
                        subtitle: "Set the target device and receipt formatting for this terminal."

                        ConnectionFields {
                            Layout.fillWidth: true
                            controller: controller
                            rowWidth: screen.cardRowWidth
                            notices: screen.notices
                        }
                    }

                    SettingsCard {
                        objectName: "cashDrawerCard"
                        visible: controller.speaksEscPos
                        title: "Cash drawer"
                        subtitle: "The drawer on the receipt printer's drawer port opens after cash sales, floats and cash refunds."

                        OrvaneSwitch {
                            objectName: "openCashDrawerSwitch"
                            Layout.fillWidth: true
                            text: "Open cash drawer"
                            subtitle: "Send the drawer pulse through this printer"
                            checked: controller.openCashDrawer
                            onToggled: controller.openCashDrawer = checked
                        }

                        SettingsField {
                            label: "Drawer pin"
                            helper: "Pin 5 only for a drawer wired to it"

                            OrvaneComboBox {
                                objectName: "cashDrawerPinChooser"
                                Layout.fillWidth: true
                                model: controller.cashDrawerPinLabels
                                currentIndex: controller.cashDrawerPinIndex
                                onActivated: index => controller.cashDrawerPinIndex = index
                            }
                        }
                    }

                    SettingsCard {
                        title: "Customer display"
                        subtitle: "A second window facing the customer: the store while idle, the cart and total during a sale, the change after payment."

                        SettingsField {
                            label: "Screen"
                            helper: controller.customerDisplayNote || "Off, or the screen the customer faces (never this one)"

                            OrvaneComboBox {
                                objectName: "customerDisplayChooser"
                                Layout.fillWidth: true
                                enabled: controller.customerDisplayLabels.length > 1
                                model: controller.customerDisplayLabels
                                currentIndex: controller.customerDisplayIndex
                                onActivated: index => controller.customerDisplayIndex = index
                            }
                        }
                    }

                    ReceiptPreview {
                        visible: !controller.printingOff
                        controller: controller
                        rowWidth: screen.cardRowWidth
                    }

                    SettingsCard {
                        id: actions

                        title: "Actions"
                        subtitle: "Send a sample receipt to verify the connection before saving."

                        GridLayout {
                            Layout.fillWidth: true
                            columns: screen.cardRowWidth >= 480 ? 2 : 1
                            columnSpacing: OrvaneTheme.space12
                            rowSpacing: OrvaneTheme.space10

                            OrvaneButton {
                                objectName: "testPrintButton"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                variant: OrvaneButton.Outline
                                iconName: "receipt"
                                text: "Test print"
                                busy: controller.testing
                                onClicked: controller.testPrint()
                            }

                            OrvaneButton {
                                objectName: "saveSettingsButton"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                text: "Save settings"
                                onClicked: controller.save()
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
