import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme
import Orvanel.Kit
import Orvanel.Users

// "Permissions utilisateur": one account's details, its role and whether it may sign in.
Page {
    id: userPermissionsPage

    property var scope
    // The account as listed when its card was tapped.
    property var user: ({})
    property string adminUid

    title: "Permissions utilisateur"
    // The page fills its navigator; its size never follows its content.
    contentWidth: 0
    background: Rectangle { color: AppTheme.light.background }

    UserPermissionsPageModel {
        id: permissionsModel
        scope: userPermissionsPage.scope
        user: userPermissionsPage.user
        adminUid: userPermissionsPage.adminUid
    }

    header: UsersPageHeader {
        title: userPermissionsPage.title
        onBack: userPermissionsPage.StackView.view ? userPermissionsPage.StackView.view.pop() : undefined
    }

    ScrollView {
        id: permissionsScroll
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            width: permissionsScroll.availableWidth - 32
            x: 16
            spacing: 8

            SectionCard {
                Layout.fillWidth: true
                Layout.topMargin: 16
                title: "Utilisateur"
                subtitle: "Informations generales du compte selectionne."

                Repeater {
                    model: permissionsModel.details
                    ColumnLayout {
                        id: detailField
                        required property var model
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            text: detailField.model.label
                            font.pixelSize: AppTheme.light.bodySmall
                            color: AppTheme.light.secondaryText
                        }
                        Label {
                            text: detailField.model.value
                            color: AppTheme.light.text
                            Layout.fillWidth: true
                            wrapMode: Text.WordWrap
                        }
                    }
                }
            }

            SectionCard {
                Layout.fillWidth: true
                title: "Role et permissions"
                subtitle: "Choisissez le niveau d acces et l etat du compte."

                Label { text: "Role"; color: AppTheme.light.text }
                ComboBox {
                    Layout.fillWidth: true
                    enabled: !permissionsModel.isOwnAccount
                    model: permissionsModel.role.options
                    textRole: "label"
                    valueRole: "value"
                    currentIndex: permissionsModel.role.index
                    displayText: currentIndex < 0 ? "" : currentText
                    onActivated: permissionsModel.role.choose(currentValue)
                }

                RowLayout {
                    Layout.fillWidth: true
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label { text: "Compte actif"; color: AppTheme.light.text }
                        Label {
                            text: permissionsModel.activeLine
                            color: AppTheme.light.secondaryText
                            Layout.fillWidth: true
                            wrapMode: Text.WordWrap
                        }
                    }
                    Switch {
                        id: activeSwitch
                        enabled: !permissionsModel.isOwnAccount
                        checked: permissionsModel.isActive
                        onToggled: {
                            permissionsModel.setActive(checked)
                            // The switch moves once the change is saved.
                            checked = Qt.binding(() => permissionsModel.isActive)
                        }
                    }
                }

                Label {
                    visible: permissionsModel.isOwnAccount
                    text: "Vous ne pouvez pas modifier votre propre role ni desactiver votre propre compte depuis cette page."
                    color: AppTheme.light.warning
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                }
            }

            Button {
                Layout.fillWidth: true
                implicitHeight: AppTheme.light.filledButtonHeight
                highlighted: true
                enabled: permissionsModel.canSaveRole
                text: permissionsModel.saving ? "" : "Enregistrer le role"
                onClicked: permissionsModel.saveRole()
                BusyIndicator {
                    anchors.centerIn: parent
                    visible: permissionsModel.saving
                    implicitWidth: 24
                    implicitHeight: 24
                }
            }

            Item { implicitHeight: 24 }
        }
    }
}
