pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvane.Pos

// The lookup by invoice id and, once a sale is found, its card with the lines to return.
Rectangle {
    id: panel

    required property ReturnsController controller
    readonly property var sale: controller.sale
    readonly property color saleTone: sale.tone === "returned" ? OrvaneTheme.attention
                                                               : sale.tone === "completed" ? OrvaneTheme.good : OrvaneTheme.accent

    implicitHeight: column.implicitHeight + 40
    radius: OrvaneTheme.radius
    color: OrvaneTheme.surface
    border.width: 1
    border.color: OrvaneTheme.outline

    // Where scans land.
    readonly property Item scanField: lookupField

    function focusLookup() {
        lookupField.forceActiveFocus();
    }

    ColumnLayout {
        id: column

        x: 20
        y: 20
        width: parent.width - 40
        spacing: OrvaneTheme.space12

        Label {
            text: "Invoice lookup"
            color: OrvaneTheme.text
            font.pixelSize: OrvaneTheme.subheadingSize
            font.weight: Font.DemiBold
        }

        Label {
            Layout.fillWidth: true
            text: "Scan the QR code on the receipt, type its Ref, paste the sale UUID or pick a recent invoice from the list."
            color: OrvaneTheme.muted
            wrapMode: Text.WordWrap
        }

        OrvaneFieldLabel {
            text: "Invoice UUID"
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: OrvaneTheme.space10

            OrvaneTextField {
                id: lookupField

                objectName: "lookupField"
                hint: "Scan the receipt's QR code or type its Ref"
                text: panel.controller.lookupText
                onTextEdited: panel.controller.lookupText = text
                Keys.onReturnPressed: panel.controller.lookup()
                Keys.onEnterPressed: panel.controller.lookup()
            }

            OrvaneButton {
                objectName: "lookupButton"
                text: "Lookup"
                busy: panel.controller.lookingUp
                onClicked: panel.controller.lookup()
            }
        }

        Rectangle {
            objectName: "lookupError"
            Layout.fillWidth: true
            visible: panel.controller.lookupError.length > 0
            implicitHeight: errorRow.implicitHeight + 20
            radius: 8
            color: OrvaneTheme.errorBoxTint

            RowLayout {
                id: errorRow

                anchors.fill: parent
                anchors.margins: OrvaneTheme.space10
                spacing: OrvaneTheme.space8

                OrvaneIcon {
                    name: "info"
                    size: 18
                    color: OrvaneTheme.error
                }

                Label {
                    Layout.fillWidth: true
                    text: panel.controller.lookupError
                    color: OrvaneTheme.error
                    wrapMode: Text.WordWrap
                }
            }
        }

        ColumnLayout {
            objectName: "noInvoiceSelected"
            Layout.fillWidth: true
            Layout.topMargin: OrvaneTheme.space20
            Layout.bottomMargin: OrvaneTheme.space20
            visible: !panel.controller.hasSale
            spacing: OrvaneTheme.space6

            OrvaneIcon {
                Layout.alignment: Qt.AlignHCenter
                name: "search"
                size: 32
                color: OrvaneTheme.muted
            }

            Label {
                Layout.alignment: Qt.AlignHCenter
                text: "No invoice selected"
                color: OrvaneTheme.text
                font.pixelSize: OrvaneTheme.bodyLargeSize
                font.weight: Font.DemiBold
            }

            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: "Search by UUID or tap a recent invoice to review line items before processing a return."
                color: OrvaneTheme.muted
                wrapMode: Text.WordWrap
            }
        }

        ColumnLayout {
            objectName: "invoiceCard"
            Layout.fillWidth: true
            visible: panel.controller.hasSale
            spacing: OrvaneTheme.space12

            RowLayout {
                Layout.fillWidth: true
                spacing: OrvaneTheme.space12

                OrvaneIcon {
                    Layout.alignment: Qt.AlignTop
                    name: panel.sale.returned ? "return" : "receipt"
                    size: 26
                    color: panel.saleTone
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: OrvaneTheme.space3

                    RowLayout {
                        spacing: OrvaneTheme.space8

                        Label {
                            text: "Invoice details"
                            color: OrvaneTheme.text
                            font.pixelSize: OrvaneTheme.bodyLargeSize
                            font.weight: Font.DemiBold
                        }

                        Rectangle {
                            implicitWidth: statusLabel.implicitWidth + 14
                            implicitHeight: statusLabel.implicitHeight + 6
                            radius: height / 2
                            color: Qt.alpha(panel.saleTone, OrvaneTheme.invoiceStatusAlpha)

                            Label {
                                id: statusLabel

                                objectName: "saleStatus"
                                anchors.centerIn: parent
                                text: panel.sale.status ?? ""
                                color: panel.saleTone
                                font.pixelSize: OrvaneTheme.captionSize
                                font.weight: Font.Bold
                            }
                        }
                    }

                    TextEdit {
                        Layout.fillWidth: true
                        text: panel.sale.id ?? ""
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.WrapAnywhere
                        color: OrvaneTheme.text
                        selectionColor: OrvaneTheme.accent
                        font.family: "monospace"
                        font.pixelSize: OrvaneTheme.smallSize
                    }

                    Label {
                        text: panel.sale.completed ?? ""
                        color: OrvaneTheme.muted
                        font.pixelSize: OrvaneTheme.smallSize
                    }
                }

                ColumnLayout {
                    Layout.alignment: Qt.AlignTop
                    spacing: OrvaneTheme.space2

                    Label {
                        Layout.alignment: Qt.AlignRight
                        text: "Total"
                        color: OrvaneTheme.muted
                        font.pixelSize: OrvaneTheme.smallSize
                    }

                    Label {
                        Layout.alignment: Qt.AlignRight
                        text: panel.sale.total ?? ""
                        color: OrvaneTheme.text
                        font.pixelSize: OrvaneTheme.amountSize
                        font.weight: Font.Bold
                    }
                }

                OrvaneIconButton {
                    Layout.alignment: Qt.AlignTop
                    objectName: "clearSelectionButton"
                    iconName: "close"
                    tooltip: "Clear selection"
                    onClicked: panel.controller.clearSelection()
                }
            }

            RowLayout {
                Layout.fillWidth: true

                Label {
                    Layout.fillWidth: true
                    text: "Line items"
                    color: OrvaneTheme.text
                    font.weight: Font.DemiBold
                }

                Label {
                    objectName: "lineSummary"
                    text: panel.sale.summary ?? ""
                    color: OrvaneTheme.muted
                    font.pixelSize: OrvaneTheme.detailSize
                }
            }

            Label {
                visible: panel.controller.lineRows.length === 0
                text: "No line items recorded for this invoice."
                color: OrvaneTheme.muted
            }

            // By count: a step changes a line's figures in place, so the control that has the
            // keyboard stays. The rows themselves are a new list at every change, which would
            // rebuild every line and drop the keyboard.
            Repeater {
                model: panel.controller.lineRows.length

                delegate: ReturnLineRow {
                    Layout.fillWidth: true
                    controller: panel.controller
                    line: panel.controller.lineRows[index]
                }
            }

            Rectangle {
                objectName: "returnNotice"
                Layout.fillWidth: true
                visible: (panel.sale.notice ?? "").length > 0
                implicitHeight: noticeRow.implicitHeight + 20
                radius: 8
                color: OrvaneTheme.warningBoxTint

                RowLayout {
                    id: noticeRow

                    anchors.fill: parent
                    anchors.margins: OrvaneTheme.space10
                    spacing: OrvaneTheme.space8

                    OrvaneIcon {
                        name: "info"
                        size: 18
                        color: OrvaneTheme.attention
                    }

                    Label {
                        Layout.fillWidth: true
                        text: panel.sale.notice ?? ""
                        color: OrvaneTheme.text
                        wrapMode: Text.WordWrap
                    }
                }
            }

            OrvaneButton {
                objectName: "processReturnButton"
                fullWidth: true
                text: "Process return"
                actionEnabled: panel.controller.canReturn
                busy: panel.controller.processing
                onClicked: panel.controller.processReturn()
            }
        }
    }
}
