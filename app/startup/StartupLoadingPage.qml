import QtQuick
import QtQuick.Controls.Basic

// Shown while the start-up steps run; the toolkit's default look, not the application theme.
Rectangle {
    color: "white"

    Column {
        anchors.centerIn: parent
        spacing: 20

        BusyIndicator {
            objectName: "startupSpinner"
            anchors.horizontalCenter: parent.horizontalCenter
            running: true
        }

        Label {
            objectName: "startupLoadingText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Demarrage de Zelto Restaurants..."
        }
    }
}
