import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvane.Pos

// The window's question dialog: it opens when its host asks and reports the choice back; Enter
// confirms. Closing it any other way (Escape, a tap outside) answers no.
OrvaneDialog {
    id: dialog

    required property WindowDialogHost host

    objectName: "confirmDialog"
    maxWidth: 460

    // Not the button a click left the focus on last time: Enter is the default action again.
    onOpened: question.forceActiveFocus()
    onClosed: dialog.host.answer(false)

    function confirm() {
        dialog.host.answer(true);
        dialog.close();
    }

    Connections {
        target: dialog.host

        function onAsked() {
            dialog.open();
        }
    }

    contentItem: ColumnLayout {
        id: question

        spacing: OrvaneTheme.space14
        Keys.onReturnPressed: dialog.confirm()
        Keys.onEnterPressed: dialog.confirm()

        DialogTitle {
            objectName: "dialogTitle"
            text: dialog.host.title
            wrapMode: Text.WordWrap
        }

        Label {
            objectName: "dialogBody"
            Layout.fillWidth: true
            text: dialog.host.body
            color: OrvaneTheme.text
            font.pixelSize: OrvaneTheme.bodySize
            lineHeight: 1.35
            wrapMode: Text.WordWrap
        }

        Label {
            objectName: "dialogDetail"
            Layout.fillWidth: true
            visible: text.length > 0
            text: dialog.host.detail
            color: OrvaneTheme.muted
            font.pixelSize: OrvaneTheme.smallSize
            wrapMode: Text.WordWrap
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            Layout.topMargin: OrvaneTheme.space6
            spacing: OrvaneTheme.space8

            OrvaneButton {
                objectName: "dialogCancelButton"
                variant: OrvaneButton.Ghost
                text: dialog.host.cancelLabel
                onClicked: dialog.close()
            }

            OrvaneButton {
                objectName: "dialogAlternativeButton"
                visible: text.length > 0
                variant: OrvaneButton.Outline
                text: dialog.host.alternativeLabel
                onClicked: {
                    dialog.host.answerAlternative();
                    dialog.close();
                }
            }

            OrvaneButton {
                objectName: "dialogConfirmButton"
                text: dialog.host.confirmLabel
                onClicked: dialog.confirm()
            }
        }
    }
}
