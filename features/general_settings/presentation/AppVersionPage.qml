import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme
import Orvanel.Kit
import Orvanel.GeneralSettings

// The installed version against the release shared by every restaurant, the automatic
// update and the versions of the restaurant's active devices.
Page {
    id: versionPage

    property var scope

    title: "Reglages • Version app"
    implicitWidth: 800
    implicitHeight: 1200
    background: Rectangle { color: AppTheme.light.background }

    AppVersionPageModel {
        id: versionModel
        scope: versionPage.scope
    }

    header: SettingsPageHeader {
        title: versionPage.title
        onBack: versionPage.StackView.view ? versionPage.StackView.view.pop() : undefined
    }

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            width: parent.width
            spacing: 0

            SectionCard {
                Layout.fillWidth: true
                Layout.margins: 16
                Layout.bottomMargin: 0
                title: "Version locale"
                subtitle: "Cette version est celle installee sur cet appareil et doit converger avec la release globale commune a tous les restaurants."
                InfoTile {
                    glyph: versionModel.requiresUpdate ? "\u26A0" : "\u2714"
                    glyphColor: versionModel.requiresUpdate ? AppTheme.light.error : AppTheme.light.success
                    title: "Version actuelle : " + versionModel.currentLabel
                    subtitle: versionModel.statusLabel
                }
                InfoTile {
                    visible: versionModel.hasLocalDevice
                    glyph: "\u260E"
                    title: versionModel.localDeviceTitle
                    subtitle: versionModel.localDeviceSubtitle
                }
            }

            SectionCard {
                objectName: "releaseCard"
                Layout.fillWidth: true
                Layout.margins: 16
                Layout.bottomMargin: 0
                title: "Release globale"
                subtitle: versionModel.releaseState === SettingsKinds.Loading ? "Chargement de la politique de version commune..."
                        : versionModel.releaseState === SettingsKinds.Error ? "Impossible de lire la release commune depuis le serveur."
                        : "Cette politique de version est partagee par toute l'application, quel que soit le restaurant."
                InfoTile {
                    visible: versionModel.releaseState === SettingsKinds.Loading
                    title: "Lecture du serveur en cours..."
                }
                InfoTile {
                    visible: versionModel.releaseState === SettingsKinds.Error
                    glyph: "\u2601"
                    glyphColor: AppTheme.light.error
                    title: "Lecture release impossible"
                    subtitle: versionModel.releaseError
                }
                InfoTile {
                    visible: versionModel.releaseState === SettingsKinds.Value
                    glyph: "\u2601"
                    title: versionModel.releaseTitle
                    subtitle: versionModel.releaseSubtitle
                }
                InfoTile {
                    visible: versionModel.releaseState === SettingsKinds.Value && versionModel.releaseNotes !== ""
                    title: "Notes de release"
                    subtitle: versionModel.releaseNotes
                }
                InfoTile {
                    objectName: "releaseLinkTile"
                    visible: versionModel.releaseState === SettingsKinds.Value && versionModel.releaseLink !== ""
                    title: "Lien de mise a jour"
                    subtitle: versionModel.releaseLink
                    onClicked: versionModel.openDownloadLink()
                }
            }

            SectionCard {
                Layout.fillWidth: true
                Layout.margins: 16
                Layout.bottomMargin: 0
                title: "Mise a jour"
                subtitle: "Telecharge et installe automatiquement des qu'une release plus recente est publiee."
                InfoTile {
                    visible: versionModel.updateServiceState === SettingsKinds.Loading
                    glyph: "\u21BB"
                    title: "Initialisation du service de mise a jour..."
                }
                InfoTile {
                    visible: versionModel.updateServiceState === SettingsKinds.Error
                    glyph: "\u26A0"
                    glyphColor: AppTheme.light.error
                    title: "Service de mise a jour indisponible"
                    subtitle: versionModel.updateServiceError
                }
                Label {
                    visible: versionModel.updateServiceState === SettingsKinds.Value && text !== ""
                    text: versionModel.updateMessage
                    color: AppTheme.light.text
                    wrapMode: Text.WordWrap
                    Layout.fillWidth: true
                }
                ProgressBar {
                    visible: versionModel.updateServiceState === SettingsKinds.Value && versionModel.updateBusy
                    indeterminate: true
                    Layout.fillWidth: true
                }
                Button {
                    objectName: "openCloudLinkButton"
                    visible: versionModel.updateServiceState === SettingsKinds.Value && versionModel.offersOpenLink
                    flat: true
                    text: "\u2197 Ouvrir le lien cloud"
                    onClicked: versionModel.openDownloadLink()
                }
            }

            SectionCard {
                Layout.fillWidth: true
                Layout.margins: 16
                Layout.bottomMargin: 0
                title: "Versions des appareils"
                subtitle: versionModel.devicesState === SettingsKinds.Loading ? "Lecture des appareils actifs pour ce restaurant..."
                        : versionModel.devicesState === SettingsKinds.Error ? "Impossible de lire les appareils actifs de ce restaurant."
                        : "Vue par restaurant des telephones actifs et de leur version comparee a la release globale."
                InfoTile {
                    visible: versionModel.devicesState === SettingsKinds.Loading
                    title: "Chargement..."
                }
                InfoTile {
                    visible: versionModel.devicesState === SettingsKinds.Error
                    glyph: "\u2630"
                    title: "Lecture appareils impossible"
                    subtitle: versionModel.devicesError
                }
                InfoTile {
                    visible: versionModel.devicesState === SettingsKinds.Value && versionModel.devices.length === 0
                    title: "Aucun appareil actif observe"
                    subtitle: "Les heartbeats apparaissent ici une fois les appareils connectes."
                }
                InfoTile {
                    visible: versionModel.hiddenDevicesTitle !== ""
                    glyph: "\u25CC"
                    title: versionModel.hiddenDevicesTitle
                    subtitle: "Seuls les terminaux avec heartbeat recent sont affiches ici."
                }
                Repeater {
                    model: versionModel.devices
                    delegate: InfoTile {
                        required property var modelData
                        glyph: modelData.kind === "noTarget" ? "\u2139" : modelData.kind === "late" ? "\u21BB" : "\u2714"
                        glyphColor: modelData.kind === "noTarget" ? AppTheme.light.neutralStatus : modelData.kind === "late" ? AppTheme.light.warning : AppTheme.light.success
                        title: modelData.title
                        subtitle: modelData.subtitle
                        trailing: modelData.trailing
                    }
                }
            }

            Label {
                Layout.fillWidth: true
                Layout.margins: 16
                horizontalAlignment: Text.AlignHCenter
                text: "Version embarquee actuelle : " + versionModel.currentLabel
                font.pixelSize: AppTheme.light.bodySmall
                color: AppTheme.light.secondaryText
            }
        }
    }
}
