import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// Shown while the session stream has failed.
Item {
    id: sessionError

    property string errorText
    property bool offersSignOut: false
    signal signOutRequested()

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(560, sessionError.width - 32)
        spacing: 16

        Label {
            text: sessionError.errorText
            color: AppTheme.light.text
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
        }
        Label {
            visible: sessionError.offersSignOut
            text: "Cette erreur vient souvent d une session expiree. Reconnectez le compte pour ouvrir une nouvelle session."
            color: AppTheme.light.secondaryText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
        }
        Button {
            objectName: "sessionSignOutButton"
            visible: sessionError.offersSignOut
            highlighted: true
            text: "Se deconnecter et relancer"
            onClicked: sessionError.signOutRequested()
            Layout.alignment: Qt.AlignHCenter
        }
    }
}
