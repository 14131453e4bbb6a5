import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme
import Orvanel.Kit
import Orvanel.Users

// "Utilisateurs connectes": requests to review, active invitation QR codes and every account.
Page {
    id: connectedUsersPage

    property var scope

    title: "Utilisateurs connectes"
    background: Rectangle { color: AppTheme.light.background }

    ConnectedUsersPageModel {
        id: usersModel
        scope: connectedUsersPage.scope
        onReviewChanged: review !== null ? reviewDialog.open() : reviewDialog.close()
    }
    Connections {
        target: usersModel.inviteQr
        function onDialogChanged() {
            usersModel.inviteQr.dialog !== null ? inviteQrDialog.open() : inviteQrDialog.close()
        }
    }

    header: UsersPageHeader {
        title: connectedUsersPage.title
        onBack: connectedUsersPage.StackView.view ? connectedUsersPage.StackView.view.pop() : undefined
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: usersModel.bodyState === ConnectedUsersPageModel.Loading
    }

    Label {
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 32)
        visible: usersModel.bodyMessage !== ""
        text: usersModel.bodyMessage
        color: AppTheme.light.text
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
    }

    ScrollView {
        id: usersScroll
        anchors.fill: parent
        contentWidth: availableWidth
        visible: usersModel.bodyState === ConnectedUsersPageModel.Ready

        ColumnLayout {
            id: usersColumn
            width: usersScroll.availableWidth - 32
            x: 16
            spacing: 8

            ExpandableSectionCard {
                Layout.fillWidth: true
                Layout.topMargin: 16
                title: "Roles et ajout utilisateur"
                subtitle: "Owner = proprietaire. Admin = gestion. Manager = supervision. Staff = service."

                Label {
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    color: AppTheme.light.text
                    text: "Structure: l admin genere un QR temporaire sur son appareil. Le nouvel utilisateur, physiquement present, se connecte a son compte puis scanne le QR pour envoyer sa demande. L admin choisit ensuite le role avant de l ajouter au restaurant."
                }
                Label {
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    color: AppTheme.light.text
                    text: "Owner: proprietaire technique et commercial du restaurant. Ce role ne se donne pas depuis cette page. Admin: gere utilisateurs, reglages et actions sensibles. Manager: supervise l operationnel. Staff: utilise le POS pour le service."
                }
            }

            SectionCard {
                Layout.fillWidth: true
                title: "Faire rejoindre un utilisateur present"
                subtitle: "Genere un QR temporaire. La personne doit etre physiquement presente et scanner ce QR avec son compte connecte."

                Button {
                    text: "Generer QR"
                    highlighted: true
                    onClicked: usersModel.inviteQr.generate()
                }
            }

            UsersSectionHeader { text: usersModel.invitations.requestsHeader }
            // Positioners: the rows come and go with the lists, and a Quick Layout of Qt 6.4
            // may read a row its Repeater has just let go.
            Column {
                id: requestsList
                Layout.fillWidth: true
                // Empty: no gap of its own.
                visible: children.length > 1
                spacing: 8
                Repeater {
                    model: usersModel.invitations.requests
                    AccessRequestCard {
                        width: usersColumn.width
                        required property var model
                        entry: model
                        onRejectRequested: usersModel.rejectRequest(model.userId)
                        onChooseRoleRequested: usersModel.chooseRole(model.userId)
                    }
                }
            }

            UsersSectionHeader { text: usersModel.invitations.invitesHeader }
            Column {
                id: invitesList
                Layout.fillWidth: true
                visible: children.length > 1
                spacing: 8
                Repeater {
                    model: usersModel.invitations.invites
                    InviteCard {
                        width: usersColumn.width
                        required property var model
                        entry: model
                        onShowQrRequested: usersModel.inviteQr.show(model.inviteCode)
                        onCancelRequested: usersModel.cancelInvite(model.inviteCode)
                    }
                }
            }

            UsersInfoCard {
                title: "Tous les utilisateurs connectes"
                text: usersModel.roster.summaryLine
            }
            UsersInfoCard {
                visible: usersModel.roster.noUsers
                title: "Aucun utilisateur rattache"
                text: "Creez une invitation pour permettre a un compte de rejoindre ce restaurant."
            }

            UsersSectionHeader { text: usersModel.roster.activeHeader }
            Column {
                id: activeList
                Layout.fillWidth: true
                visible: children.length > 1
                spacing: 8
                Repeater {
                    model: usersModel.roster.active
                    ConnectedUserCard {
                        width: usersColumn.width
                        objectName: "userRow"
                        required property var model
                        entry: model
                        onClicked: usersModel.openUser(model.uid)
                    }
                }
            }

            UsersSectionHeader { text: usersModel.roster.inactiveHeader }
            Column {
                id: inactiveList
                Layout.fillWidth: true
                visible: children.length > 1
                spacing: 8
                Repeater {
                    model: usersModel.roster.inactive
                    ConnectedUserCard {
                        width: usersColumn.width
                        objectName: "userRow"
                        required property var model
                        entry: model
                        onClicked: usersModel.openUser(model.uid)
                    }
                }
            }

            Item { implicitHeight: 24 }
        }
    }

    InviteQrDialog {
        id: inviteQrDialog
        dialogModel: usersModel.inviteQr.dialog
        onClosed: usersModel.inviteQr.dialogClosed()
    }

    AccessRequestReviewDialog {
        id: reviewDialog
        review: usersModel.review
        onClosed: usersModel.reviewClosed()
    }
}
