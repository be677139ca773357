pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvane.Pos

// The payment step of checkout: it opens when its host asks for a payment and answers with the
// controller's result on "Complete sale" or Enter. Closing it any other way (Cancel, Escape, a
// tap outside) answers nothing.
OrvaneDialog {
    id: dialog

    required property WindowDialogHost host
    readonly property PaymentDialogController payment: host.payment
    // In PaymentMethod's order, as the controller's labels.
    readonly property var methodIcons: ["cash", "card", "phone"]
    readonly property var methodKeys: ["cash", "card", "mobileMoney"]

    objectName: "paymentDialog"
    maxWidth: 400
    // On release, not on press: Qt 6.4 takes the second tap of a quick double tap on a field
    // for a press outside the dialog, which would close it under the cashier's finger.
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnReleaseOutside
    focus: true

    // The amount has the keyboard, not the button a click left the focus on last time: digits
    // go there and Enter is the default action again.
    onOpened: tendered.forceActiveFocus()
    onClosed: dialog.host.answerPayment(false)

    function complete() {
        dialog.host.answerPayment(true);
        dialog.close();
    }

    Connections {
        target: dialog.host

        function onPaymentAsked() {
            dialog.open();
        }
    }

    // Change or shortfall under the tendered field; the allocation under the split fields.
    component StatusLine: Label {
        objectName: "paymentStatus"
        Layout.fillWidth: true
        text: dialog.payment.statusText
        color: dialog.payment.statusGood ? OrvaneTheme.good : OrvaneTheme.error
        font.pixelSize: OrvaneTheme.bodySize
        font.weight: Font.DemiBold
        wrapMode: Text.WordWrap
    }

    contentItem: ColumnLayout {
        id: form

        spacing: OrvaneTheme.space14

        // Enter completes the sale from any field; a focused button still takes it itself.
        Keys.onReturnPressed: if (dialog.payment.canComplete) dialog.complete()
        Keys.onEnterPressed: if (dialog.payment.canComplete) dialog.complete()

        DialogTitle {
            objectName: "paymentTitle"
            text: "Take payment"
        }

        Label {
            objectName: "paymentTotal"
            Layout.fillWidth: true
            text: dialog.payment.totalText
            color: OrvaneTheme.text
            font.pixelSize: OrvaneTheme.titleSize
            font.weight: Font.Bold
            wrapMode: Text.WordWrap
        }

        Rectangle {
            objectName: "currencySelector"
            Layout.fillWidth: true
            visible: dialog.payment.altCurrency.length > 0
            implicitHeight: 42
            radius: OrvaneTheme.radius
            color: "transparent"
            border.color: OrvaneTheme.outline
            border.width: 1

            RowLayout {
                anchors.fill: parent
                anchors.margins: OrvaneTheme.space3
                spacing: OrvaneTheme.space3

                Repeater {
                    model: [dialog.payment.baseCurrency, dialog.payment.altCurrency]

                    AbstractButton {
                        id: segment

                        required property string modelData
                        required property int index
                        readonly property bool selected: dialog.payment.currency === modelData

                        objectName: index === 0 ? "currencyBase" : "currencyAlt"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Accessible.name: modelData
                        onClicked: dialog.payment.currency = modelData

                        contentItem: Label {
                            text: segment.modelData
                            color: segment.selected ? OrvaneTheme.textOnAccent : OrvaneTheme.text
                            font.weight: Font.DemiBold
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }

                        background: Rectangle {
                            radius: OrvaneTheme.radius - 3
                            color: segment.selected ? OrvaneTheme.accent
                                                    : segment.hovered ? OrvaneTheme.hoverTint
                                                                      : "transparent"
                            border.width: segment.visualFocus ? 2 : 0
                            border.color: OrvaneTheme.text
                        }
                    }
                }
            }
        }

        OrvaneSwitch {
            objectName: "splitSwitch"
            Layout.fillWidth: true
            text: "Split payment"
            subtitle: "Allocate across cash, card and mobile money"
            checked: dialog.payment.splitMode
            onToggled: dialog.payment.splitMode = checked
        }

        RowLayout {
            Layout.fillWidth: true
            visible: !dialog.payment.splitMode
            spacing: OrvaneTheme.space10

            Repeater {
                model: dialog.payment.methodLabels

                AbstractButton {
                    id: tile

                    required property string modelData
                    required property int index
                    readonly property bool selected: dialog.payment.selectedMethod === index

                    objectName: "methodTile_" + dialog.methodKeys[index]
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1 // equal thirds
                    implicitHeight: 76
                    topPadding: OrvaneTheme.space14
                    bottomPadding: OrvaneTheme.space12
                    Accessible.name: modelData
                    onClicked: dialog.payment.selectedMethod = index

                    contentItem: Column {
                        spacing: OrvaneTheme.space6

                        OrvaneIcon {
                            anchors.horizontalCenter: parent.horizontalCenter
                            name: dialog.methodIcons[tile.index]
                            color: tile.selected ? OrvaneTheme.accent : OrvaneTheme.text
                        }

                        Label {
                            width: parent.width
                            text: tile.modelData
                            color: OrvaneTheme.text
                            font.weight: tile.selected ? Font.DemiBold : Font.Normal
                            horizontalAlignment: Text.AlignHCenter
                            elide: Text.ElideRight
                        }
                    }

                    background: Rectangle {
                        radius: OrvaneTheme.radius
                        color: tile.hovered || tile.down ? OrvaneTheme.secondarySurface : OrvaneTheme.surface
                        border.width: tile.selected || tile.visualFocus ? 2.5 : 1
                        border.color: tile.selected ? OrvaneTheme.accent
                                                    : tile.visualFocus ? OrvaneTheme.text : OrvaneTheme.outline
                    }
                }
            }
        }

        // Cash's amount tendered and its change; card and mobile money leave the space empty, so
        // that switching the method never moves "Complete sale".
        StackLayout {
            Layout.fillWidth: true
            visible: !dialog.payment.splitMode
            currentIndex: dialog.payment.selectedMethod === 0 ? 0 : 1

            ColumnLayout {
                spacing: OrvaneTheme.space6

                OrvaneFieldLabel {
                    text: dialog.payment.tenderedLabel
                }

                MoneyField {
                    id: tendered

                    objectName: "tenderedField"
                    text: dialog.payment.tenderedText
                    onTextEdited: dialog.payment.tenderedText = text
                }

                StatusLine {
                    Layout.topMargin: OrvaneTheme.space2
                }
            }

            Item {}
        }

        ColumnLayout {
            Layout.fillWidth: true
            visible: dialog.payment.splitMode
            spacing: OrvaneTheme.space10

            Repeater {
                model: dialog.payment.splitLabels

                ColumnLayout {
                    id: splitRow

                    required property string modelData
                    required property int index

                    Layout.fillWidth: true
                    spacing: OrvaneTheme.space6

                    OrvaneFieldLabel {
                        text: splitRow.modelData
                    }

                    MoneyField {
                        objectName: "splitField_" + dialog.methodKeys[splitRow.index]
                        leftPadding: OrvaneTheme.fieldIconPadding
                        text: dialog.payment.splitTexts[splitRow.index]
                        onTextEdited: dialog.payment.setSplitText(splitRow.index, text)

                        OrvaneIcon {
                            x: 14
                            anchors.verticalCenter: parent.verticalCenter
                            size: 20
                            name: dialog.methodIcons[splitRow.index]
                            color: OrvaneTheme.muted
                        }
                    }
                }
            }

            StatusLine {
                Layout.topMargin: -OrvaneTheme.space2
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            Layout.topMargin: OrvaneTheme.space6
            spacing: OrvaneTheme.space8

            OrvaneButton {
                objectName: "paymentCancelButton"
                variant: OrvaneButton.Ghost
                text: "Cancel"
                onClicked: dialog.close()
            }

            OrvaneButton {
                objectName: "paymentCompleteButton"
                text: "Complete sale"
                actionEnabled: dialog.payment.canComplete
                onClicked: dialog.complete()
            }
        }
    }
}
