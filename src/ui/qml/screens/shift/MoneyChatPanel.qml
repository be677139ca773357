pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvane.Pos

// The latest events of the local outbox, one line each, the newest first.
ShiftPanel {
    id: panel

    required property ShiftDrawerController controller

    objectName: "moneyChatPanel"
    title: "Money Chat"
    subtitle: "Recent till events from local outbox"

    Repeater {
        model: panel.controller.eventRows

        delegate: Rectangle {
            id: row

            required property var modelData

            Layout.fillWidth: true
            implicitHeight: rowContent.implicitHeight + 18
            radius: 8
            color: OrvaneTheme.secondarySurface

            RowLayout {
                id: rowContent

                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.leftMargin: OrvaneTheme.space14
                anchors.rightMargin: OrvaneTheme.space14
                spacing: OrvaneTheme.space12

                Label {
                    Layout.fillWidth: true
                    text: row.modelData.summary
                    color: OrvaneTheme.text
                    font.pixelSize: OrvaneTheme.bodySize
                    elide: Text.ElideRight
                }

                Label {
                    text: row.modelData.time
                    color: OrvaneTheme.muted
                    font.pixelSize: OrvaneTheme.detailSize
                }
            }
        }
    }
}
