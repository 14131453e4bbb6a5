import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme
import Orvanel.Kit
import Orvanel.Account

// The signed-in user's own account: identity, staff profile and security actions.
Page {
    id: myAccountPage

    property var scope

    title: "Mon compte"
    background: Rectangle { color: AppTheme.light.background }

    MyAccountPageModel {
        id: accountModel
        scope: myAccountPage.scope
    }

    header: ToolBar {
        background: Rectangle { color: AppTheme.light.surface }

        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            ToolButton {
                text: "\u2190"
                onClicked: myAccountPage.StackView.view ? myAccountPage.StackView.view.pop() : undefined
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: myAccountPage.title
                font.pixelSize: AppTheme.light.appBarTitle
                font.bold: true
                color: AppTheme.light.text
            }
        }
    }

    // A read-only value with its title above it.
    component IdentityTile: ColumnLayout {
        id: identityTile

        property string title
        property string value

        Layout.fillWidth: true
        Layout.topMargin: 4
        Layout.bottomMargin: 4
        spacing: 2

        Label {
            text: identityTile.title
            font.pixelSize: AppTheme.light.bodyLarge
            color: AppTheme.light.text
        }
        Label {
            text: identityTile.value
            font.pixelSize: AppTheme.light.bodyMedium
            color: AppTheme.light.secondaryText
            wrapMode: Text.WrapAnywhere
            Layout.fillWidth: true
        }
    }

    // A single-line field with its label above it.
    component ProfileField: ColumnLayout {
        id: profileField

        property string label
        property alias text: fieldInput.text
        property alias inputMethodHints: fieldInput.inputMethodHints
        signal edited(string typed)

        Layout.fillWidth: true
        spacing: 4

        Label {
            text: profileField.label
            font.pixelSize: AppTheme.light.bodyMedium
            color: AppTheme.light.secondaryText
        }
        TextField {
            id: fieldInput
            Layout.fillWidth: true
            onTextEdited: profileField.edited(text)
        }
    }

    // A tappable row: icon, title, and a line of explanation below it.
    component ActionTile: ItemDelegate {
        id: actionTile

        property string glyph
        property string title
        property string subtitle

        Layout.fillWidth: true
        leftPadding: 0
        contentItem: RowLayout {
            spacing: 16
            Label {
                text: actionTile.glyph
                font.pixelSize: 22
                color: AppTheme.light.text
            }
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                Label {
                    text: actionTile.title
                    font.pixelSize: AppTheme.light.bodyLarge
                    color: AppTheme.light.text
                    Layout.fillWidth: true
                }
                Label {
                    text: actionTile.subtitle
                    font.pixelSize: AppTheme.light.bodyMedium
                    color: AppTheme.light.secondaryText
                    wrapMode: Text.WordWrap
                    Layout.fillWidth: true
                }
            }
        }
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: accountModel.loading
        running: accountModel.loading
    }

    Label {
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 32)
        visible: accountModel.bodyMessage !== ""
        text: accountModel.bodyMessage
        color: AppTheme.light.text
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
    }

    ScrollView {
        id: accountScroll
        anchors.fill: parent
        contentWidth: availableWidth
        visible: accountModel.hasProfile

        ColumnLayout {
            width: accountScroll.availableWidth - 32
            x: 16
            spacing: 0

            SectionCard {
                Layout.fillWidth: true
                Layout.topMargin: 16
                title: "Identité"
                subtitle: "Informations du compte actuellement connecté."

                IdentityTile { title: "Email"; value: accountModel.identity.emailText }
                IdentityTile { title: "Rôle"; value: accountModel.identity.roleText }
                IdentityTile { title: "Méthode de connexion"; value: accountModel.identity.providerText }
            }

            SectionCard {
                Layout.fillWidth: true
                title: "Profil"
                subtitle: "Informations personnelles staff utilisées dans l’application."

                ProfileField {
                    label: "Nom affiché"
                    text: accountModel.displayName
                    onEdited: typed => accountModel.displayName = typed
                }
                ProfileField {
                    label: "Username"
                    text: accountModel.username
                    onEdited: typed => accountModel.username = typed
                }
                ProfileField {
                    label: "Téléphone"
                    inputMethodHints: Qt.ImhDialableCharactersOnly
                    text: accountModel.phone
                    onEdited: typed => accountModel.phone = typed
                }
                ProfileField {
                    label: "Poste / fonction"
                    text: accountModel.jobTitle
                    onEdited: typed => accountModel.jobTitle = typed
                }
            }

            SectionCard {
                Layout.fillWidth: true
                title: "Sécurité"
                subtitle: "Actions de sécurité du compte."

                ActionTile {
                    glyph: "\u21BB"
                    title: "Envoyer un mail de réinitialisation"
                    subtitle: "Permet de changer le mot de passe par email."
                    onClicked: accountModel.sendResetEmail()
                }
                ActionTile {
                    glyph: "\u21AA"
                    title: "Se déconnecter"
                    subtitle: "Fermer la session sur cet appareil."
                    onClicked: accountModel.signOut()
                }
            }

            Button {
                objectName: "saveButton"
                highlighted: true
                enabled: !accountModel.saving
                text: accountModel.saving ? "" : "Enregistrer"
                onClicked: accountModel.save()
                Layout.fillWidth: true
                Layout.preferredHeight: AppTheme.light.filledButtonHeight

                BusyIndicator {
                    anchors.centerIn: parent
                    width: 24
                    height: 24
                    running: accountModel.saving
                    visible: accountModel.saving
                }
            }
            Item { implicitHeight: 24 }
        }
    }
}
