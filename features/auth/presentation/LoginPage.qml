import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme
import Orvanel.Auth

// Sign-in, account creation and password reset.
Page {
    id: loginPage

    property var scope

    background: Rectangle { color: AppTheme.light.background }

    LoginPageModel {
        id: loginModel
        scope: loginPage.scope
    }

    Flickable {
        id: loginScroll
        anchors.fill: parent
        contentWidth: width
        contentHeight: loginColumn.implicitHeight
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: loginColumn
            width: Math.min(460, loginScroll.width - 32)
            x: (loginScroll.width - width) / 2
            spacing: 16

            Item { implicitHeight: 24 }

            Image {
                objectName: "brandLockup"
                source: "image://branding/zelto_restaurants_logo"
                fillMode: Image.PreserveAspectFit
                sourceSize.width: 260
                sourceSize.height: 260
                Layout.preferredWidth: 260
                Layout.preferredHeight: 260
                Layout.alignment: Qt.AlignHCenter
            }

            // Signed out by the server (a password reset, a sign-out elsewhere): says why.
            Label {
                objectName: "sessionNotice"
                visible: loginModel.sessionNotice !== ""
                text: loginModel.sessionNotice
                color: "#7A4505"
                font.pixelSize: AppTheme.light.bodyMedium
                wrapMode: Text.WordWrap
                padding: 12
                background: Rectangle {
                    color: "#FFF4E5"
                    radius: 10
                    border.color: "#F0B46A"
                }
                Layout.fillWidth: true
            }

            Label {
                text: loginModel.subtitle
                color: AppTheme.light.secondaryText
                font.pixelSize: AppTheme.light.bodyMedium
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                Layout.fillWidth: true
            }

            Frame {
                Layout.fillWidth: true
                padding: 20
                background: Rectangle {
                    color: AppTheme.light.surface
                    radius: AppTheme.light.cardRadius
                    border.color: AppTheme.light.outline
                }

                ColumnLayout {
                    width: parent.width
                    spacing: 12

                    TextField {
                        visible: loginModel.createMode
                        placeholderText: "Nom complet"
                        text: loginModel.fullName
                        onTextEdited: loginModel.fullName = text
                        Layout.fillWidth: true
                    }
                    TextField {
                        visible: loginModel.createMode
                        placeholderText: "Username"
                        text: loginModel.username
                        onTextEdited: loginModel.username = text
                        Layout.fillWidth: true
                    }
                    TextField {
                        visible: loginModel.createMode
                        placeholderText: "Telephone"
                        inputMethodHints: Qt.ImhDialableCharactersOnly
                        text: loginModel.phone
                        onTextEdited: loginModel.phone = text
                        Layout.fillWidth: true
                    }
                    TextField {
                        visible: loginModel.createMode
                        placeholderText: "Poste / fonction"
                        text: loginModel.jobTitle
                        onTextEdited: loginModel.jobTitle = text
                        Layout.fillWidth: true
                    }
                    Label {
                        text: "Mail"
                        color: AppTheme.light.secondaryText
                        font.weight: Font.Medium
                    }
                    TextField {
                        objectName: "mailField"
                        placeholderText: "nom@exemple.fr"
                        inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                        text: loginModel.email
                        onTextEdited: loginModel.email = text
                        Layout.fillWidth: true
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        TextField {
                            objectName: "passwordField"
                            placeholderText: "Mot de passe"
                            echoMode: loginModel.passwordHidden ? TextInput.Password : TextInput.Normal
                            text: loginModel.password
                            onTextEdited: loginModel.password = text
                            onAccepted: loginModel.submit()
                            Layout.fillWidth: true
                        }
                        ToolButton {
                            objectName: "passwordEye"
                            // An eye to show the password, a monkey covering its eyes to hide it again.
                            text: loginModel.passwordHidden ? "\uD83D\uDC41" : "\uD83D\uDE48"
                            font.pixelSize: 20
                            Accessible.name: loginModel.passwordHidden ? "Afficher le mot de passe" : "Masquer le mot de passe"
                            ToolTip.visible: hovered
                            ToolTip.text: Accessible.name
                            onClicked: loginModel.togglePasswordHidden()
                        }
                    }
                    Label {
                        visible: loginModel.createMode
                        text: "L acces a l application est ouvert des la creation du compte. Un email de confirmation de l adresse est envoye quand le serveur envoie des mails."
                        color: AppTheme.light.secondaryText
                        font.pixelSize: AppTheme.light.bodySmall
                        wrapMode: Text.WordWrap
                        padding: 10
                        background: Rectangle {
                            color: AppTheme.light.background
                            radius: 10
                            border.color: AppTheme.light.outline
                        }
                        Layout.fillWidth: true
                    }
                    Button {
                        objectName: "mainButton"
                        highlighted: true
                        enabled: !loginModel.busy
                        text: loginModel.busy ? "" : loginModel.mainButtonText
                        onClicked: loginModel.submit()
                        Layout.fillWidth: true
                        Layout.preferredHeight: AppTheme.light.filledButtonHeight

                        BusyIndicator {
                            anchors.centerIn: parent
                            width: 28
                            height: 28
                            running: loginModel.busy
                            visible: loginModel.busy
                        }
                    }
                    Button {
                        objectName: "modeButton"
                        flat: true
                        enabled: !loginModel.busy
                        text: loginModel.modeButtonText
                        onClicked: loginModel.toggleMode()
                        Layout.alignment: Qt.AlignHCenter
                    }
                    Button {
                        objectName: "resetButton"
                        flat: true
                        visible: !loginModel.createMode
                        enabled: !loginModel.busy
                        text: "Mot de passe oublie"
                        onClicked: loginModel.resetPassword()
                        Layout.alignment: Qt.AlignHCenter
                    }
                }
            }

            Item { implicitHeight: 24 }
        }
    }
}
