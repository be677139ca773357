import QtQuick
import QtQuick.Layouts
import Orvane.Pos

// The long brand logo, in the version drawn for the palette in use.
Image {
    Layout.alignment: Qt.AlignHCenter
    Layout.preferredWidth: 220
    Layout.preferredHeight: 53
    source: OrvaneTheme.dark ? "qrc:/Orvane/Pos/assets/branding/orvane-retail-dark-long.png"
                             : "qrc:/Orvane/Pos/assets/branding/orvane-retail-light-long.png"
    fillMode: Image.PreserveAspectFit
    mipmap: true
    smooth: true
}
