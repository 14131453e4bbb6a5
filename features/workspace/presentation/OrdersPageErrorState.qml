import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// In place of the whole page when it cannot be built; its button deletes the stored filters.
Item {
    id: errorState

    signal resetRequested()

    Rectangle {
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 520)
        height: column.implicitHeight + 40
        radius: 18
        color: "white"
        border.color: AppTheme.light.panelBorder

        ColumnLayout {
            id: column
            anchors.fill: parent
            anchors.margins: 20
            spacing: 12
            Label {
                text: "Tickets indisponibles temporairement"
                font.bold: true
                font.pixelSize: 18
                wrapMode: Text.WordWrap
                Layout.fillWidth: true
            }
            Label {
                text: "Un parametre local a provoque un affichage incomplet. Reinitialisez les filtres de tickets pour reprendre."
                color: AppTheme.light.detailText
                wrapMode: Text.WordWrap
                Layout.fillWidth: true
            }
            ActionButton {
                objectName: "resetTicketsButton"
                filled: true
                text: "\u21BB Reinitialiser les tickets"
                onClicked: errorState.resetRequested()
            }
        }
    }
}
