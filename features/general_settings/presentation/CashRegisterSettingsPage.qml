import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme
import Orvanel.Kit
import Orvanel.GeneralSettings

// Payment methods, discounts and the network cash drawer, edited on a working copy that
// only the save buttons write.
Page {
    id: cashRegisterPage

    property var scope
    readonly property bool compact: width < 420

    title: "Reglages - Modes de paiement"
    implicitWidth: 800
    implicitHeight: 900
    background: Rectangle { color: AppTheme.light.background }

    CashRegisterSettingsPageModel {
        id: pageModel
        scope: cashRegisterPage.scope
    }

    header: SettingsPageHeader {
        title: cashRegisterPage.compact ? "Modes de paiement" : cashRegisterPage.title
        onBack: cashRegisterPage.StackView.view ? cashRegisterPage.StackView.view.pop() : undefined
        actions: [
            ToolButton {
                objectName: "appBarSaveButton"
                enabled: !pageModel.saving
                text: pageModel.saving ? "\u231B Enregistrer" : "Enregistrer"
                onClicked: pageModel.saveSettings()
            }
        ]
    }

    AccessDeniedView {
        anchors.fill: parent
        visible: !pageModel.canManage
        message: "Cette page est reservee aux administrateurs et managers."
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: pageModel.canManage && pageModel.loading
    }

    Label {
        objectName: "loadError"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 32)
        visible: pageModel.canManage && pageModel.errorText !== ""
        text: pageModel.errorText
        wrapMode: Text.WordWrap
        color: AppTheme.light.text
    }

    // A drawer setting: its label over the field; what is typed goes out through edited().
    component DrawerField: ColumnLayout {
        id: drawerField
        property string label
        property string placeholder
        property string text
        property int inputHints: Qt.ImhNone
        signal edited(string text)
        Layout.fillWidth: true
        spacing: 2
        Label {
            text: drawerField.label
            font.pixelSize: AppTheme.light.bodySmall
            color: AppTheme.light.secondaryText
        }
        TextField {
            objectName: drawerField.objectName + "Input"
            Layout.fillWidth: true
            text: drawerField.text
            placeholderText: drawerField.placeholder
            inputMethodHints: drawerField.inputHints
            onTextEdited: drawerField.edited(text)
        }
    }

    component SwitchRow: RowLayout {
        id: switchRow
        property string title
        property string subtitle
        property alias checked: rowSwitch.checked
        property alias switchEnabled: rowSwitch.enabled
        property alias switchName: rowSwitch.objectName
        signal toggled(bool checked)
        Layout.fillWidth: true
        spacing: 12
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: switchRow.title
                font.pixelSize: AppTheme.light.titleMedium
                color: AppTheme.light.text
                wrapMode: Text.WordWrap
            }
            Label {
                Layout.fillWidth: true
                text: switchRow.subtitle
                font.pixelSize: AppTheme.light.bodyMedium
                color: AppTheme.light.secondaryText
                wrapMode: Text.WordWrap
            }
        }
        Switch {
            id: rowSwitch
            onToggled: switchRow.toggled(checked)
        }
    }

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth
        visible: pageModel.canManage && !pageModel.loading && pageModel.errorText === ""

        ColumnLayout {
            x: 16
            width: scroll.availableWidth - 32
            spacing: 0

            Item { Layout.preferredHeight: 16 }

            SectionCard {
                Layout.fillWidth: true
                title: "Modes de paiement"
                subtitle: "Ajoutez, activez ou desactivez les modes disponibles dans Tickets."
                Repeater {
                    model: pageModel.methods.rows
                    delegate: RowLayout {
                        required property var model
                        Layout.fillWidth: true
                        spacing: 12
                        Label {
                            text: model.isSystem ? "\u2B51" : "\u2630"
                            font.pixelSize: 20
                            color: AppTheme.light.primary
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                Layout.fillWidth: true
                                text: model.label
                                font.pixelSize: AppTheme.light.titleMedium
                                color: AppTheme.light.text
                                wrapMode: Text.WordWrap
                            }
                            Label {
                                Layout.fillWidth: true
                                text: model.subtitle
                                font.pixelSize: AppTheme.light.bodyMedium
                                color: AppTheme.light.secondaryText
                                wrapMode: Text.WrapAnywhere
                            }
                        }
                        Switch {
                            objectName: "method_" + model.key
                            checked: model.enabled
                            onToggled: {
                                pageModel.methods.toggle(model.key, checked)
                                checked = Qt.binding(() => model.enabled)
                            }
                        }
                        ToolButton {
                            objectName: "remove_" + model.key
                            visible: !model.isSystem
                            text: "\u2716"
                            ToolTip.text: "Supprimer"
                            ToolTip.visible: hovered
                            onClicked: pageModel.methods.remove(model.key)
                        }
                    }
                }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: 1
                    color: AppTheme.light.outline
                }
                GridLayout {
                    Layout.fillWidth: true
                    columns: cashRegisterPage.compact ? 1 : 2
                    columnSpacing: 12
                    TextField {
                        id: newMethodField
                        objectName: "newMethodField"
                        Layout.fillWidth: true
                        placeholderText: "Ex: Ticket Restaurant"
                    }
                    Button {
                        objectName: "addMethodButton"
                        Layout.fillWidth: cashRegisterPage.compact
                        highlighted: true
                        text: "+ Ajouter"
                        onClicked: {
                            if (pageModel.methods.add(newMethodField.text))
                                newMethodField.clear()
                        }
                    }
                }
                Label {
                    text: "Nouveau mode"
                    font.pixelSize: AppTheme.light.bodySmall
                    color: AppTheme.light.secondaryText
                }
            }

            SectionCard {
                Layout.fillWidth: true
                title: "Remises"
                subtitle: pageModel.canManageDiscounts
                          ? "Activez les remises appliquees en caisse (montant fixe ou pourcentage)."
                          : "Reserve aux administrateurs."
                ColumnLayout {
                    objectName: "lockedRow"
                    visible: !pageModel.canManageDiscounts
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        Layout.fillWidth: true
                        text: "Configuration verrouillee"
                        font.pixelSize: AppTheme.light.titleMedium
                        color: AppTheme.light.text
                    }
                    Label {
                        Layout.fillWidth: true
                        text: "Seul un administrateur peut modifier les remises et les plafonds."
                        font.pixelSize: AppTheme.light.bodyMedium
                        color: AppTheme.light.secondaryText
                        wrapMode: Text.WordWrap
                    }
                }
                SwitchRow {
                    switchName: "discountsSwitch"
                    title: "Activer les remises"
                    subtitle: "Permet d appliquer une remise avant encaissement."
                    checked: pageModel.discounts.enabled
                    switchEnabled: pageModel.canManageDiscounts
                    onToggled: (on) => pageModel.discounts.toggle(on)
                }
                SwitchRow {
                    visible: pageModel.discounts.enabled
                    switchName: "discountAmountSwitch"
                    title: "Remise montant (EUR)"
                    subtitle: "Exemple: -2.50 EUR"
                    checked: pageModel.discounts.amountEnabled
                    switchEnabled: pageModel.canManageDiscounts
                    onToggled: (on) => { pageModel.discounts.toggleAmount(on); checked = Qt.binding(() => pageModel.discounts.amountEnabled) }
                }
                SwitchRow {
                    visible: pageModel.discounts.enabled
                    switchName: "discountPercentSwitch"
                    title: "Remise pourcentage (%)"
                    subtitle: "Exemple: -10%"
                    checked: pageModel.discounts.percentEnabled
                    switchEnabled: pageModel.canManageDiscounts
                    onToggled: (on) => { pageModel.discounts.togglePercent(on); checked = Qt.binding(() => pageModel.discounts.percentEnabled) }
                }
                ColumnLayout {
                    visible: pageModel.discounts.enabled
                    Layout.fillWidth: true
                    Label {
                        Layout.fillWidth: true
                        text: "Plafond remise % : " + Math.round(pageModel.discounts.maxPercent) + "%"
                        font.pixelSize: AppTheme.light.titleMedium
                        color: AppTheme.light.text
                    }
                    Slider {
                        id: capSlider
                        objectName: "maxDiscountSlider"
                        Layout.fillWidth: true
                        from: 1
                        to: 100
                        stepSize: 1
                        snapMode: Slider.SnapAlways
                        enabled: pageModel.canManageDiscounts
                        value: pageModel.discounts.maxPercent
                        onMoved: pageModel.discounts.setMaxPercent(value)
                        ToolTip.visible: pressed
                        ToolTip.text: Math.round(value) + "%"
                    }
                }
            }

            SectionCard {
                Layout.fillWidth: true
                title: "Tiroir caisse (TCP/IP Kick Drawer)"
                subtitle: "Configurez la commande reseau d ouverture du tiroir."
                SwitchRow {
                    switchName: "drawerSwitch"
                    title: "Activer ouverture tiroir"
                    subtitle: "Ajoute le bouton Ouvrir tiroir dans Tickets."
                    checked: pageModel.drawer.enabled
                    onToggled: (on) => pageModel.drawer.setEnabled(on)
                }
                DrawerField {
                    objectName: "drawerIpField"
                    visible: pageModel.drawer.enabled
                    label: "IP tiroir"
                    placeholder: pageModel.drawer.ipHint
                    text: pageModel.drawer.seededIp
                    onEdited: (value) => pageModel.drawer.setIp(value)
                }
                DrawerField {
                    objectName: "drawerPortField"
                    visible: pageModel.drawer.enabled
                    label: "Port tiroir"
                    inputHints: Qt.ImhDigitsOnly
                    placeholder: pageModel.drawer.portHint
                    text: pageModel.drawer.seededPort
                    onEdited: (value) => pageModel.drawer.setPort(value)
                }
                DrawerField {
                    objectName: "drawerKickField"
                    visible: pageModel.drawer.enabled
                    label: "Commande HEX Kick Drawer"
                    placeholder: "1B 70 00 19 FA"
                    text: pageModel.drawer.seededKickHex
                    onEdited: (value) => pageModel.drawer.setKickHex(value)
                }
                Button {
                    objectName: "testDrawerButton"
                    visible: pageModel.drawer.enabled
                    enabled: !pageModel.drawer.testing
                    text: (pageModel.drawer.testing ? "\u231B " : "\u2B7E ") + "Tester ouverture tiroir"
                    onClicked: pageModel.drawer.test()
                }
            }

            Button {
                objectName: "saveButton"
                Layout.fillWidth: true
                Layout.topMargin: 8
                Layout.bottomMargin: 16
                highlighted: true
                enabled: !pageModel.saving
                text: "Enregistrer les modes de paiement"
                onClicked: pageModel.saveSettings()
            }
        }
    }
}
