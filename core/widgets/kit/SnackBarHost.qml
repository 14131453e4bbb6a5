import QtQuick
import QtQuick.Controls
import Orvanel.Theme
import Orvanel.Kit

// Shows the messenger's current message as a floating snack bar at the bottom of its parent.
Item {
    id: snackBarHost

    property SnackBarMessenger messenger

    anchors.fill: parent

    Rectangle {
        objectName: "snackBar"
        visible: snackBarHost.messenger !== null && snackBarHost.messenger.showing
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        width: Math.min(parent.width - 24, Math.max(280, snackBarText.implicitWidth + 32))
        height: snackBarText.implicitHeight + 28
        radius: AppTheme.light.snackBarRadius
        color: AppTheme.light.snackBarBackground

        Label {
            id: snackBarText
            anchors.fill: parent
            anchors.margins: 14
            text: snackBarHost.messenger ? snackBarHost.messenger.currentMessage : ""
            color: AppTheme.light.snackBarText
            font.pixelSize: AppTheme.light.bodyMedium
            wrapMode: Text.WordWrap
            verticalAlignment: Text.AlignVCenter
        }
    }
}
