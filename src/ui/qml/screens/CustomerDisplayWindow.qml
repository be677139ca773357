pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvane.Pos

// The window facing the customer. It only shows: it never takes the focus (a scanner's
// keystrokes must reach the cashier's window) and nothing in it can be clicked. An
// ApplicationWindow, as the cashier's is, so its labels take the brand typeface.
ApplicationWindow {
    id: display

    required property CustomerDisplayController controller

    objectName: "customerDisplayWindow"
    title: "Orvane Rurore — customer display"
    color: OrvaneTheme.page
    font.family: OrvaneTheme.fontFamily
    transientParent: null
    // Over the whole of its screen, which the root chooses.
    // qmllint disable type
    x: screen.virtualX
    y: screen.virtualY
    width: screen.width
    height: screen.height
    // qmllint enable type
    flags: Qt.Window | Qt.WindowDoesNotAcceptFocus | Qt.FramelessWindowHint
    visible: true
    Component.onCompleted: showFullScreen()

    Item {
        objectName: "customerDisplay"
        anchors.fill: parent
        anchors.margins: OrvaneTheme.space40
        enabled: false

        // Idle: the store.
        ColumnLayout {
            objectName: "customerIdle"
            anchors.centerIn: parent
            width: parent.width
            visible: display.controller.phase === "idle"
            spacing: OrvaneTheme.space24

            Image {
                id: tenantLogo

                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: Math.min(parent.width, 420)
                Layout.preferredHeight: 160
                visible: status === Image.Ready
                source: display.controller.logo
                cache: false // the back office may send a new logo while the window is up
                fillMode: Image.PreserveAspectFit
                smooth: true
            }

            BrandMark {
                visible: tenantLogo.status !== Image.Ready
                Layout.preferredWidth: 420
                Layout.preferredHeight: 100
            }

            Label {
                objectName: "customerStoreName"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: display.controller.storeName
                color: OrvaneTheme.text
                font.pixelSize: OrvaneTheme.customerAmountSize
                font.weight: Font.Bold
                wrapMode: Text.WordWrap
            }

            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: "Welcome"
                color: OrvaneTheme.muted
                font.pixelSize: OrvaneTheme.customerLineSize
            }
        }

        // A sale: its lines, the latest in view, and the total.
        ColumnLayout {
            objectName: "customerSale"
            anchors.fill: parent
            visible: display.controller.phase === "sale"
            spacing: OrvaneTheme.space16

            ListView {
                objectName: "customerLines"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                interactive: false
                spacing: OrvaneTheme.space12
                model: display.controller.cart
                onCountChanged: positionViewAtEnd()

                // The quantities take one width, so the descriptions line up beneath each other.
                TextMetrics {
                    id: quantityWidth

                    font.family: OrvaneTheme.fontFamily
                    font.pixelSize: OrvaneTheme.customerLineSize
                    text: "99 ×"
                }

                delegate: RowLayout {
                    id: cartLine

                    required property string description
                    required property int quantity
                    required property string lineTotal

                    width: ListView.view.width
                    spacing: OrvaneTheme.space16

                    Label {
                        Layout.minimumWidth: quantityWidth.advanceWidth
                        horizontalAlignment: Text.AlignRight
                        text: cartLine.quantity + " ×"
                        color: OrvaneTheme.muted
                        font.pixelSize: OrvaneTheme.customerLineSize
                    }

                    Label {
                        Layout.fillWidth: true
                        text: cartLine.description
                        color: OrvaneTheme.text
                        font.pixelSize: OrvaneTheme.customerLineSize
                        elide: Text.ElideRight
                    }

                    Label {
                        text: cartLine.lineTotal
                        color: OrvaneTheme.text
                        font.pixelSize: OrvaneTheme.customerLineSize
                        font.weight: Font.Medium
                    }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 1
                color: OrvaneTheme.outline
            }

            RowLayout {
                Layout.fillWidth: true

                Label {
                    Layout.fillWidth: true
                    text: "Total"
                    color: OrvaneTheme.muted
                    font.pixelSize: OrvaneTheme.customerAmountSize
                }

                Label {
                    objectName: "customerTotal"
                    text: display.controller.totalText
                    color: OrvaneTheme.text
                    font.pixelSize: OrvaneTheme.customerAmountSize
                    font.weight: Font.Bold
                }
            }
        }

        // Paid: what was due and the change to hand back.
        GridLayout {
            objectName: "customerPaid"
            anchors.centerIn: parent
            visible: display.controller.phase === "paid"
            columns: 2
            columnSpacing: OrvaneTheme.space40
            rowSpacing: OrvaneTheme.space24

            Label {
                text: "Amount due"
                color: OrvaneTheme.muted
                font.pixelSize: OrvaneTheme.customerAmountSize
            }

            Label {
                objectName: "customerDue"
                Layout.alignment: Qt.AlignRight
                text: display.controller.dueText
                color: OrvaneTheme.text
                font.pixelSize: OrvaneTheme.customerAmountSize
                font.weight: Font.Bold
            }

            Label {
                text: "Change"
                color: OrvaneTheme.muted
                font.pixelSize: OrvaneTheme.customerAmountSize
            }

            Label {
                objectName: "customerChange"
                Layout.alignment: Qt.AlignRight
                text: display.controller.changeText
                color: OrvaneTheme.accent
                font.pixelSize: OrvaneTheme.customerAmountSize
                font.weight: Font.Bold
            }
        }

        Label {
            objectName: "customerThanks"
            anchors.centerIn: parent
            visible: display.controller.phase === "thanks"
            text: "Thank you"
            color: OrvaneTheme.text
            font.pixelSize: OrvaneTheme.customerHeroSize
            font.weight: Font.Bold
        }
    }
}
