import QtQuick
import QtQuick.Layouts
import QtQuick.Controls

// A label at the left, its amount in euros at the right.
RowLayout {
    property string label
    property real amount: 0
    property bool emphasised: false

    spacing: 8
    Layout.fillWidth: true
    Layout.topMargin: 5
    Layout.bottomMargin: 5

    Label { text: label; Layout.fillWidth: true; elide: Text.ElideRight }
    Label {
        text: amount.toFixed(2) + " EUR"
        font.pixelSize: emphasised ? 22 : 16
        font.weight: emphasised ? Font.ExtraBold : Font.Bold
    }
}
