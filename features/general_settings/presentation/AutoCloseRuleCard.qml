import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme
import Orvanel.Kit
import Orvanel.GeneralSettings

// Whether a paid order goes to the cash register by itself, shared by the dining-room and
// takeaway pages; while the rules load or when they cannot be read, says so instead.
SectionCard {
    id: ruleCard

    required property OrderRulesPageModel rulesModel

    Layout.fillWidth: true
    title: "Controle utilisateur"
    subtitle: rulesModel.rulesState === SettingsKinds.Value
              ? "Regle commune Salle et Emporter pour separer paiement et cloture caisse."
              : rulesModel.rulesState === SettingsKinds.Error ? "Impossible de lire les regles." : "Chargement des regles de cloture."

    InfoTile {
        visible: ruleCard.rulesModel.rulesState === SettingsKinds.Loading
        busy: true
        title: "Lecture en cours..."
    }
    InfoTile {
        visible: ruleCard.rulesModel.rulesState === SettingsKinds.Error
        glyph: "\u26A0"
        glyphColor: AppTheme.light.error
        title: "Regles indisponibles"
        subtitle: ruleCard.rulesModel.rulesError
    }
    RowLayout {
        visible: ruleCard.rulesModel.rulesState === SettingsKinds.Value
        Layout.fillWidth: true
        spacing: 12
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: "Cloture vers caisse automatique"
                font.pixelSize: AppTheme.light.titleMedium
                color: AppTheme.light.text
                wrapMode: Text.WordWrap
            }
            Label {
                Layout.fillWidth: true
                text: ruleCard.rulesModel.autoCloseSubtitle
                font.pixelSize: AppTheme.light.bodyMedium
                color: AppTheme.light.secondaryText
                wrapMode: Text.WordWrap
            }
        }
        Switch {
            objectName: "autoCloseSwitch"
            checked: ruleCard.rulesModel.autoClose
            onToggled: {
                ruleCard.rulesModel.setAutoClose(checked)
                // Follows the stored rules, not the finger.
                checked = Qt.binding(() => ruleCard.rulesModel.autoClose)
            }
        }
    }
}
