pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvane.Pos

// Four dots for the digits typed (never the digits themselves) and a pad of keys. It keeps no
// state: the screen owns the PIN.
ColumnLayout {
    id: pad

    required property string pin
    property int pinLength: 4

    signal digit(string value)
    signal backspace()

    spacing: OrvaneTheme.space16

    Row {
        Layout.alignment: Qt.AlignHCenter
        spacing: OrvaneTheme.space14

        Repeater {
            model: pad.pinLength

            Rectangle {
                required property int index

                width: 12
                height: 12
                radius: 6
                color: index < pad.pin.length ? OrvaneTheme.accent
                                              : OrvaneTheme.emptyDotTint
            }
        }
    }

    GridLayout {
        Layout.fillWidth: true
        columns: 3
        rowSpacing: OrvaneTheme.space10
        columnSpacing: OrvaneTheme.space10

        Repeater {
            model: ["1", "2", "3", "4", "5", "6", "7", "8", "9"]

            PadKey {
                required property string modelData

                text: modelData
                enabled: pad.pin.length < pad.pinLength
                onClicked: pad.digit(modelData)
            }
        }

        Item {
            Layout.fillWidth: true
        }

        PadKey {
            text: "0"
            enabled: pad.pin.length < pad.pinLength
            onClicked: pad.digit("0")
        }

        PadKey {
            objectName: "pinKeyBackspace"
            text: "⌫"
            iconName: "backspace"
            onClicked: pad.backspace()
        }
    }

    // The pad is for touch: the screen itself takes digits from the keyboard.
    component PadKey: AbstractButton {
        id: key

        property string iconName

        objectName: "pinKey" + text
        Layout.fillWidth: true
        Layout.preferredWidth: 1 // equal widths whatever the content
        implicitHeight: 52
        focusPolicy: Qt.NoFocus
        opacity: enabled ? 1 : 0.4
        Accessible.name: text

        contentItem: Item {
            Label {
                anchors.centerIn: parent
                visible: key.iconName.length === 0
                text: key.text
                color: OrvaneTheme.text
                font.pixelSize: OrvaneTheme.titleSize
                font.weight: Font.DemiBold
            }

            OrvaneIcon {
                anchors.centerIn: parent
                visible: key.iconName.length > 0
                name: key.iconName
                color: OrvaneTheme.text
            }
        }

        background: Rectangle {
            radius: OrvaneTheme.radius
            color: key.down ? OrvaneTheme.pressedKeyTint
                            : OrvaneTheme.secondarySurface
        }
    }
}
