import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Orvanel.Theme

// The settlement of the session: totals, what is left, and its status chips.
Frame {
    property var rows: []
    property var chips: []

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        Label { text: "Reglement"; font.pixelSize: 20; font.bold: true; Layout.bottomMargin: 16 }
        Repeater {
            model: rows
            PaymentAmountLine { label: modelData.label; amount: modelData.amount; emphasised: modelData.emphasised }
        }
        Flow {
            Layout.fillWidth: true
            Layout.topMargin: 12
            spacing: 8
            Repeater {
                model: chips
                Rectangle {
                    radius: 12
                    color: AppTheme.light.paymentBorder
                    width: chipText.implicitWidth + 20
                    height: chipText.implicitHeight + 10
                    Label { id: chipText; anchors.centerIn: parent; text: modelData }
                }
            }
        }
    }
}
