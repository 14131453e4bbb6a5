import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme
import Orvanel.Kit
import Orvanel.GeneralSettings

// A dashboard of the running service and the check that says whether a report could be
// finalised now; it finalises nothing itself.
Page {
    id: reportsPage

    property var scope

    title: "Point de vente - Rapports"
    implicitWidth: 800
    implicitHeight: 900
    background: Rectangle { color: AppTheme.light.background }

    PointOfSaleReportsPageModel {
        id: reportsModel
        scope: reportsPage.scope
    }

    header: SettingsPageHeader {
        title: reportsPage.title
        onBack: reportsPage.StackView.view ? reportsPage.StackView.view.pop() : undefined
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
                title: "Synthese du service"
                subtitle: "Vue rapide des tables et du flux courant, utile pour suivre le service sans quitter les reglages."
                InfoTile { glyph: "\u25A2"; title: "Tables ouvertes"; subtitle: reportsModel.openTablesText }
                InfoTile { glyph: "\u2713"; title: "Tables cloturees"; subtitle: reportsModel.closedTablesText }
                InfoTile { glyph: "\u23F3"; title: "Articles en attente"; subtitle: reportsModel.pendingLinesText }
            }

            SectionCard {
                Layout.fillWidth: true
                Layout.margins: 16
                Layout.bottomMargin: 0
                title: "Finalisation rapport"
                subtitle: "Controle de securite avant de figer un rapport de caisse ou de service."
                InfoTile {
                    visible: reportsModel.guardState === SettingsKinds.Loading
                    busy: true
                    title: "Controle en cours"
                    subtitle: "Verification des tables ouvertes et des lignes en attente."
                }
                InfoTile {
                    visible: reportsModel.guardState === SettingsKinds.Error
                    glyph: "\u26A0"
                    glyphColor: AppTheme.light.error
                    title: "Controle indisponible"
                    subtitle: reportsModel.guardError
                }
                InfoTile {
                    objectName: "guardVerdict"
                    visible: reportsModel.guardState === SettingsKinds.Value
                    glyph: reportsModel.canFinalize ? "\u2714" : "\u26A0"
                    glyphColor: reportsModel.canFinalize ? AppTheme.light.success : AppTheme.light.warning
                    title: reportsModel.guardTitle
                    subtitle: reportsModel.guardMessage
                }
                Flow {
                    visible: reportsModel.guardState === SettingsKinds.Value
                    Layout.fillWidth: true
                    spacing: 8
                    Repeater {
                        model: [reportsModel.openChip, reportsModel.pendingChip]
                        delegate: Rectangle {
                            required property string modelData
                            implicitWidth: chipText.implicitWidth + 20
                            implicitHeight: 28
                            radius: 14
                            color: AppTheme.light.background
                            border.color: AppTheme.light.outline
                            Label {
                                id: chipText
                                anchors.centerIn: parent
                                text: modelData
                                color: AppTheme.light.text
                            }
                        }
                    }
                }
                Button {
                    objectName: "recheckButton"
                    visible: reportsModel.guardState !== SettingsKinds.Loading
                    Layout.alignment: Qt.AlignRight
                    flat: true
                    text: "\u21BB Recontroler"
                    onClicked: reportsModel.recheck()
                }
            }

            SectionCard {
                Layout.fillWidth: true
                Layout.margins: 16
                title: "Usage"
                subtitle: "Ce premier ecran Rapports reste volontairement court: il sert surtout de tableau de bord sante du service."
                InfoTile {
                    glyph: "\u2139"
                    title: "Lecture rapide"
                    subtitle: "Role : verifier d un coup d oeil l etat du service et des tables avant de finaliser un rapport."
                }
            }
        }
    }
}
