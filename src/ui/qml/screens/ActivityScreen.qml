import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvane.Pos

// The terminal's audit trail, newest first, for the branch manager: who signed in, who approved
// what, which receipts were reprinted, when the pad locked and the settings changed.
Rectangle {
    id: screen

    required property NoticeQueue notices
    required property DialogHost dialogs

    objectName: "activityScreen"
    color: OrvaneTheme.page

    ActivityController {
        id: controller

        notices: screen.notices
        dialogs: screen.dialogs
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: OrvaneTheme.space16
        spacing: OrvaneTheme.space12

        RowLayout {
            Layout.fillWidth: true
            spacing: OrvaneTheme.space12

            OrvaneComboBox {
                objectName: "activityKindFilter"
                Layout.fillWidth: true
                model: controller.kindLabels
                currentIndex: controller.kindIndex
                onActivated: index => controller.kindIndex = index
            }

            OrvaneComboBox {
                objectName: "activityPersonFilter"
                Layout.fillWidth: true
                model: controller.personLabels
                currentIndex: controller.personIndex
                onActivated: index => controller.personIndex = index
            }
        }

        Label {
            objectName: "activityFootnote"
            Layout.fillWidth: true
            visible: text.length > 0
            text: controller.footnote
            color: OrvaneTheme.muted
            wrapMode: Text.WordWrap
        }

        ListView {
            id: list

            objectName: "activityList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: OrvaneTheme.space6
            model: controller.rows

            delegate: Rectangle {
                id: entry

                required property var modelData

                width: ListView.view.width
                implicitHeight: entryContent.implicitHeight + 20
                radius: OrvaneTheme.radius
                color: OrvaneTheme.surface
                border.color: OrvaneTheme.outline

                ColumnLayout {
                    id: entryContent

                    x: 16
                    width: parent.width - 32
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: OrvaneTheme.space2

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: OrvaneTheme.space8

                        Label {
                            Layout.fillWidth: true
                            text: entry.modelData.kind
                            color: OrvaneTheme.text
                            font.weight: Font.DemiBold
                            elide: Text.ElideRight
                        }

                        Label {
                            text: entry.modelData.when
                            color: OrvaneTheme.muted
                            font.pixelSize: OrvaneTheme.detailSize
                        }
                    }

                    Label {
                        Layout.fillWidth: true
                        text: entry.modelData.approver.length > 0
                              ? (entry.modelData.actor.length > 0 ? entry.modelData.actor : "—")
                                + " · approved by " + entry.modelData.approver
                              : entry.modelData.actor
                        visible: text.length > 0
                        color: OrvaneTheme.text
                        font.pixelSize: OrvaneTheme.detailSize
                        elide: Text.ElideRight
                    }

                    Label {
                        Layout.fillWidth: true
                        text: entry.modelData.detail
                        visible: text.length > 0
                        color: OrvaneTheme.muted
                        font.pixelSize: OrvaneTheme.detailSize
                        wrapMode: Text.WordWrap
                    }
                }
            }
        }
    }

    OrvaneSpinner {
        anchors.centerIn: parent
        visible: controller.loading
        size: 36
        stroke: 3
    }
}
