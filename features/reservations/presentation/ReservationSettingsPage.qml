import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme
import Orvanel.Kit
import Orvanel.Reservations

// The reservation settings: six cards whose controls write at once.
Page {
    id: settingsPage

    property var scope

    title: "Réglages • Réservations"
    background: Rectangle { color: AppTheme.light.background }
    font.capitalization: Font.MixedCase

    ReservationSettingsPageModel {
        id: settingsModel
        scope: settingsPage.scope
    }

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            ToolButton {
                text: "‹"
                font.pixelSize: 22
                Accessible.name: "Retour"
                visible: settingsPage.StackView.view !== null
                onClicked: settingsPage.StackView.view.pop()
            }
            Label {
                Layout.fillWidth: true
                text: settingsPage.title
                font.bold: true
                font.pixelSize: AppTheme.light.titleLarge
                elide: Text.ElideRight
            }
        }
    }

    function openPopup(component, properties) {
        const popup = component.createObject(settingsPage, properties)
        // A popup still open when the page goes is destroyed with it, the page already gone.
        popup.closed.connect(() => {
            if (settingsPage)
                popup.destroy()
        })
        popup.open()
        return popup
    }
    function showCustomFieldDialog(initialField) {
        return openPopup(customFieldDialog, { "pageModel": settingsModel, "initialField": initialField || null })
    }
    function showMessageTemplateDialog(messageTemplate) {
        return openPopup(templateDialog, { "pageModel": settingsModel, "messageTemplate": messageTemplate || null })
    }
    function pickKitchenTime(midi) {
        const time = settingsModel.pickerTime(midi)
        openPopup(kitchenTimePicker, { "hour": time.hour, "minute": time.minute, "midi": midi })
    }

    Component { id: customFieldDialog; CustomFieldDialog {} }
    Component { id: templateDialog; MessageTemplateDialog {} }
    Component { id: fieldsSheet; CustomFieldsSheet {} }
    Component {
        id: kitchenTimePicker
        TimePicker24 {
            property bool midi
            onTimeChosen: (hour, minute) => settingsModel.setKitchenTime(midi, hour, minute)
        }
    }

    AccessDeniedView {
        anchors.fill: parent
        visible: !settingsModel.canManage
        message: "Cette page est réservée aux administrateurs et managers."
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: settingsModel.canManage && settingsModel.loading
    }

    Label {
        anchors.centerIn: parent
        width: parent.width - 32
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        visible: settingsModel.canManage && settingsModel.errorText !== ""
        text: settingsModel.errorText
    }

    Flickable {
        id: settingsFlick
        anchors.fill: parent
        visible: settingsModel.canManage && !settingsModel.loading && settingsModel.errorText === ""
        contentHeight: cards.implicitHeight + 32
        clip: true

        ColumnLayout {
            id: cards
            x: 16
            y: 16
            width: Math.min(settingsFlick.width - 32, 760)
            spacing: 4

            SectionCard {
                Layout.fillWidth: true
                title: "Affichage"
                subtitle: "Choisissez les informations visibles sur la page réservations."
                SettingsSwitchRow {
                    title: "Afficher le numéro du client"
                    value: settingsModel.switches.displayPhone === true
                    onToggledTo: on => settingsModel.setSwitch("displayPhone", on)
                }
                SettingsSwitchRow {
                    title: "Afficher la source de la réservation"
                    subtitle: "Internet, site web, téléphone ou utilisateur créateur."
                    value: settingsModel.switches.displayReservationSource === true
                    onToggledTo: on => settingsModel.setSwitch("displayReservationSource", on)
                }
                SettingsSwitchRow {
                    title: "Afficher les champs personnalisés"
                    value: settingsModel.switches.showCustomFields === true
                    onToggledTo: on => settingsModel.setSwitch("showCustomFields", on)
                }
                SettingsEntryRow {
                    title: "Gérer les champs personnalisés"
                    subtitle: settingsModel.customFieldsSubtitle
                    trailing: "›"
                    onClicked: settingsPage.openPopup(fieldsSheet, { "fields": settingsModel.customFields })
                }
            }

            SectionCard {
                Layout.fillWidth: true
                title: "Formulaire"
                subtitle: "Ajoutez, modifiez ou supprimez des champs supplémentaires."
                SettingsEntryRow {
                    glyph: "+"
                    title: "Ajouter un champ personnalisé"
                    subtitle: "Exemple : E-mail, Allergie, Occasion, Société..."
                    onClicked: settingsPage.showCustomFieldDialog(null)
                }
                Repeater {
                    model: settingsModel.customFields
                    delegate: SettingsEntryRow {
                        required property var modelData
                        title: modelData.label
                        subtitle: modelData.visible ? "Visible dans la réservation" : "Masqué dans la réservation"
                        ToolButton {
                            visible: modelData.createdByUser
                            text: "✎"
                            Accessible.name: "Modifier"
                            onClicked: settingsPage.showCustomFieldDialog(modelData)
                        }
                        ToolButton {
                            visible: modelData.createdByUser
                            text: "🗑"
                            Accessible.name: "Supprimer"
                            onClicked: settingsModel.deleteCustomField(modelData.id)
                        }
                    }
                }
            }

            SectionCard {
                Layout.fillWidth: true
                title: "Actions rapides"
                subtitle: "Affiche ou masque les actions visibles sur une réservation."
                Repeater {
                    model: [
                        { "name": "enableCallButton", "title": "Activer le bouton Appeler" },
                        { "name": "enableSmsButton", "title": "Activer le bouton SMS" },
                        { "name": "enableBackButton", "title": "Activer le bouton Retour" },
                        { "name": "enableEditButton", "title": "Activer le bouton Modifier" }
                    ]
                    delegate: SettingsSwitchRow {
                        required property var modelData
                        title: modelData.title
                        value: settingsModel.switches[modelData.name] === true
                        onToggledTo: on => settingsModel.setSwitch(modelData.name, on)
                    }
                }
            }

            SectionCard {
                Layout.fillWidth: true
                title: "Messages automatiques"
                subtitle: "Activez, modifiez ou ajoutez des modèles de message."
                SettingsSwitchRow {
                    title: "Messages automatiques"
                    value: settingsModel.switches.autoMessagesEnabled === true
                    onToggledTo: on => settingsModel.setSwitch("autoMessagesEnabled", on)
                }
                Label {
                    Layout.fillWidth: true
                    text: "Variables disponibles : {nom}, {date}, {heure}, {personnes}, {restaurant}"
                    wrapMode: Text.Wrap
                    color: AppTheme.light.secondaryText
                }
                Repeater {
                    model: settingsModel.messageTemplates
                    delegate: SettingsEntryRow {
                        required property var modelData
                        title: modelData.title
                        subtitle: modelData.enabled ? "Activé" : "Désactivé"
                        trailing: "›"
                        onClicked: settingsPage.showMessageTemplateDialog(modelData)
                    }
                }
                SettingsEntryRow {
                    glyph: "+"
                    title: "Nouveau modèle"
                    onClicked: settingsPage.showMessageTemplateDialog(null)
                }
            }

            SectionCard {
                Layout.fillWidth: true
                title: "Impression cuisine"
                subtitle: "Préparez le rapport quotidien cuisine du midi et du soir."
                SettingsSwitchRow {
                    title: "Activer l’impression auto midi"
                    subtitle: "Heure actuelle : " + settingsModel.midiTime
                    value: settingsModel.switches.kitchenAutoPrintMidiEnabled === true
                    onToggledTo: on => settingsModel.setSwitch("kitchenAutoPrintMidiEnabled", on)
                }
                SettingsEntryRow {
                    title: "Heure impression auto midi"
                    subtitle: settingsModel.midiTime
                    trailing: "🕒"
                    onClicked: settingsPage.pickKitchenTime(true)
                }
                SettingsSwitchRow {
                    title: "Activer l’impression auto soir"
                    subtitle: "Heure actuelle : " + settingsModel.soirTime
                    value: settingsModel.switches.kitchenAutoPrintSoirEnabled === true
                    onToggledTo: on => settingsModel.setSwitch("kitchenAutoPrintSoirEnabled", on)
                }
                SettingsEntryRow {
                    title: "Heure impression auto soir"
                    subtitle: settingsModel.soirTime
                    trailing: "🕒"
                    onClicked: settingsPage.pickKitchenTime(false)
                }
                SettingsEntryRow {
                    glyph: "🖨"
                    title: "Impression instantanée service du midi"
                    subtitle: "Imprime maintenant le rapport cuisine du midi."
                    onClicked: settingsModel.printKitchenReport(true)
                }
                SettingsEntryRow {
                    glyph: "🖨"
                    title: "Impression instantanée service du soir"
                    subtitle: "Imprime maintenant le rapport cuisine du soir."
                    onClicked: settingsModel.printKitchenReport(false)
                }
            }

            SectionCard {
                Layout.fillWidth: true
                title: "Notifications"
                subtitle: "Définissez le comportement des alertes staff."
                Repeater {
                    model: [
                        { "name": "pushNotificationsEnabled", "title": "Activer les notifications push" },
                        { "name": "notificationSoundEnabled", "title": "Activer le son" },
                        { "name": "notificationVibrationEnabled", "title": "Activer le vibreur" },
                        { "name": "notifyOnCreate", "title": "Nouvelle réservation" },
                        { "name": "notifyOnUpdate", "title": "Modification" },
                        { "name": "notifyOnCancel", "title": "Annulation" }
                    ]
                    delegate: SettingsSwitchRow {
                        required property var modelData
                        title: modelData.title
                        value: settingsModel.switches[modelData.name] === true
                        onToggledTo: on => settingsModel.setSwitch(modelData.name, on)
                    }
                }
            }
        }
    }
}
