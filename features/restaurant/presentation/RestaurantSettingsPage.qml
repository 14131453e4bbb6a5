import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme
import Orvanel.Kit
import Orvanel.Restaurant

// The profile of the active restaurant, edited in one form and saved whole.
Page {
    id: restaurantPage

    property var scope

    title: "Reglages - Restaurant"
    implicitWidth: 800
    implicitHeight: 900
    background: Rectangle { color: AppTheme.light.background }

    RestaurantSettingsPageModel {
        id: pageModel
        scope: restaurantPage.scope
    }

    header: ToolBar {
        background: Rectangle { color: AppTheme.light.surface }
        RowLayout {
            anchors.fill: parent
            spacing: 8
            ToolButton {
                text: "\u2190"
                Accessible.name: "Retour"
                onClicked: restaurantPage.StackView.view ? restaurantPage.StackView.view.pop() : undefined
            }
            Label {
                Layout.fillWidth: true
                text: restaurantPage.title
                elide: Text.ElideRight
                font.pixelSize: AppTheme.light.appBarTitle
                font.bold: true
                color: AppTheme.light.text
            }
        }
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

    Loader {
        anchors.fill: parent
        active: pageModel.canManage && pageModel.formReady
        sourceComponent: form
    }

    OpeningHoursDialog {
        id: hoursDialog
        objectName: "openingHoursDialog"
        anchors.centerIn: parent
        width: Math.min(420, restaurantPage.width - 32)
        onSaved: (day) => pageModel.setDay(day)
    }

    Component {
        id: form

        ScrollView {
            id: formScroll
            contentWidth: availableWidth

            property string logoLink: pageModel.text("logoUrl")

            function fieldsOf(card) {
                return pageModel.fields.filter(field => field.card === card)
            }

            component CardField: ProfileTextField {
                required property var modelData
                objectName: modelData.key + "Field"
                label: modelData.label
                helper: modelData.helper
                keyboard: modelData.keyboard
                text: pageModel.text(modelData.key)
                onEdited: (value) => {
                    pageModel.setText(modelData.key, value)
                    // The preview follows the logo's text, whichever field changed.
                    formScroll.logoLink = pageModel.text("logoUrl")
                }
            }

            ColumnLayout {
                x: 16
                width: formScroll.availableWidth - 32
                spacing: 0

                Item { Layout.preferredHeight: 16 }

                SectionCard {
                    Layout.fillWidth: true
                    title: "Identite commerciale"
                    subtitle: "Informations visibles sur les tickets et documents client."
                    // The logo preview sits under "Logo URL", before "Telephone".
                    Repeater {
                        model: formScroll.fieldsOf("Identite commerciale").slice(0, 4)
                        delegate: CardField {}
                    }
                    Rectangle {
                        objectName: "logoPreviewFrame"
                        visible: formScroll.logoLink.trim() !== ""
                        Layout.fillWidth: true
                        Layout.preferredHeight: 120
                        radius: 12
                        color: AppTheme.light.background
                        border.color: AppTheme.light.outline
                        border.width: 1
                        LogoPreview {
                            id: logoPreview
                            objectName: "logoPreview"
                            anchors.fill: parent
                            anchors.margins: 8
                            link: formScroll.logoLink
                        }
                        BusyIndicator {
                            anchors.centerIn: parent
                            visible: logoPreview.status === "loading"
                        }
                        Label {
                            objectName: "logoUnavailable"
                            anchors.centerIn: parent
                            width: parent.width - 24
                            visible: logoPreview.status === "unavailable"
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.WordWrap
                            text: "Apercu indisponible. Verifiez que le lien est public."
                            color: AppTheme.light.secondaryText
                        }
                    }
                    Repeater {
                        model: formScroll.fieldsOf("Identite commerciale").slice(4)
                        delegate: CardField {}
                    }
                }

                ExpandableSectionCard {
                    Layout.fillWidth: true
                    title: "Adresse"
                    subtitle: "Adresse structuree pour les factures."
                    initiallyExpanded: true
                    Repeater {
                        model: formScroll.fieldsOf("Adresse")
                        delegate: CardField {}
                    }
                }

                SectionCard {
                    Layout.fillWidth: true
                    title: "Horaires ouverture"
                    subtitle: "Utilises dans les reservations et les futurs modules."
                    Repeater {
                        model: pageModel.openingHours
                        delegate: ItemDelegate {
                            required property var modelData
                            objectName: "day" + modelData.day
                            Layout.fillWidth: true
                            onClicked: {
                                hoursDialog.openingHours = pageModel.day(modelData.day)
                                hoursDialog.open()
                            }
                            contentItem: RowLayout {
                                spacing: 12
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 2
                                    Label {
                                        Layout.fillWidth: true
                                        text: modelData.title
                                        font.pixelSize: AppTheme.light.titleMedium
                                        color: AppTheme.light.text
                                    }
                                    Label {
                                        Layout.fillWidth: true
                                        visible: text !== ""
                                        text: modelData.subtitle
                                        font.pixelSize: AppTheme.light.bodyMedium
                                        color: AppTheme.light.secondaryText
                                        wrapMode: Text.WordWrap
                                    }
                                }
                                Label {
                                    text: "\u270E"
                                    font.pixelSize: 20
                                    color: AppTheme.light.secondaryText
                                }
                            }
                        }
                    }
                }

                ExpandableSectionCard {
                    Layout.fillWidth: true
                    title: "Facturation"
                    subtitle: "Informations legales a reprendre sur les factures."
                    initiallyExpanded: true
                    Repeater {
                        model: formScroll.fieldsOf("Facturation")
                        delegate: CardField {}
                    }
                }

                ExpandableSectionCard {
                    Layout.fillWidth: true
                    title: "Paiement et mentions"
                    subtitle: "Coordonnees et mentions utiles sur les factures."
                    Repeater {
                        model: formScroll.fieldsOf("Paiement et mentions")
                        delegate: CardField {}
                    }
                }

                ExpandableSectionCard {
                    objectName: "operationsCard"
                    Layout.fillWidth: true
                    title: "Informations operationnelles utiles"
                    subtitle: "Parametres communs pour preparer le POS."
                    Repeater {
                        model: formScroll.fieldsOf("Informations operationnelles utiles").slice(0, 3)
                        delegate: CardField {}
                    }
                    Label {
                        text: "Type activite"
                        font.pixelSize: AppTheme.light.bodySmall
                        color: AppTheme.light.secondaryText
                    }
                    ComboBox {
                        objectName: "businessTypeBox"
                        Layout.fillWidth: true
                        model: pageModel.businessTypes
                        textRole: "label"
                        valueRole: "code"
                        currentIndex: indexOfValue(pageModel.businessType)
                        onActivated: pageModel.businessType = currentValue
                    }
                    Label {
                        text: "Modes de vente actives"
                        font.pixelSize: AppTheme.light.titleMedium
                        color: AppTheme.light.text
                    }
                    Repeater {
                        model: pageModel.salesModes
                        delegate: CheckBox {
                            required property var modelData
                            objectName: modelData.code + "Mode"
                            text: modelData.label
                            checked: modelData.checked
                            onToggled: pageModel.setSalesMode(modelData.code, checked)
                        }
                    }
                    Repeater {
                        model: formScroll.fieldsOf("Informations operationnelles utiles").slice(3)
                        delegate: CardField {}
                    }
                }

                Button {
                    objectName: "saveButton"
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    Layout.bottomMargin: 16
                    highlighted: true
                    enabled: !pageModel.saving
                    text: pageModel.saving ? "" : "Enregistrer"
                    onClicked: pageModel.save()
                    BusyIndicator {
                        anchors.centerIn: parent
                        width: 24
                        height: 24
                        visible: pageModel.saving
                    }
                }
            }
        }
    }
}
