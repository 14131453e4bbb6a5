import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme
import Orvanel.Kit
import Orvanel.Printing

// The printers of the three roles, their buzzers, the ticket layouts and the print
// queue; reserved to administrators and managers (the pages behind it check nothing).
Page {
    id: devicesPage

    property var scope

    title: "Reglages - Peripheriques et imprimantes"
    background: Rectangle { color: AppTheme.light.background }

    DevicesAndPrintersPageModel {
        id: devicesModel
        scope: devicesPage.scope
    }

    header: PrinterPageHeader {
        title: devicesPage.title
        onBack: devicesPage.StackView.view ? devicesPage.StackView.view.pop() : undefined
    }

    function openRole(role, title, subtitle) {
        PageKit.pushSettingsPage(Qt.resolvedUrl("PrinterRoleSettingsPage.qml"),
                                     { scope: devicesPage.scope, role: role, pageTitle: title, pageSubtitle: subtitle })
    }

    AccessDeniedView {
        anchors.fill: parent
        visible: !devicesModel.canManage
        message: "Cette page est reservee aux administrateurs et managers."
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: devicesModel.canManage && devicesModel.loading
    }

    Label {
        anchors.centerIn: parent
        visible: devicesModel.canManage && devicesModel.errorText !== ""
        text: devicesModel.errorText
        color: AppTheme.light.text
    }

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth
        visible: devicesModel.canManage && !devicesModel.loading && devicesModel.errorText === ""

        ColumnLayout {
            width: parent.width
            spacing: 0

            Item { implicitHeight: 8 }

            ExpandableSectionCard {
                Layout.fillWidth: true
                Layout.margins: 16
                Layout.bottomMargin: 0
                title: "Imprimantes"
                subtitle: "Choisissez le role de l'imprimante a configurer."
                initiallyExpanded: true
                Repeater {
                    model: devicesModel.printerTiles
                    delegate: SettingsEntryTile {
                        required property var model
                        glyph: model.icon
                        title: model.title
                        subtitle: model.subtitle
                        onClicked: devicesPage.openRole(model.role, model.title, model.pageSubtitle)
                    }
                }
            }

            ExpandableSectionCard {
                Layout.fillWidth: true
                Layout.margins: 16
                Layout.bottomMargin: 0
                title: "Peripheriques attaches"
                subtitle: "Configurez les buzzers et accessoires relies a chaque imprimante."
                Repeater {
                    model: devicesModel.buzzerTiles
                    delegate: SettingsEntryTile {
                        required property var model
                        glyph: "\uD83D\uDD14"
                        title: model.title
                        subtitle: model.subtitle
                        onClicked: devicesPage.openRole(model.role, model.pageTitle, model.pageSubtitle)
                    }
                }
            }

            ExpandableSectionCard {
                Layout.fillWidth: true
                Layout.margins: 16
                Layout.bottomMargin: 0
                title: "Mise en page des tickets"
                subtitle: "Choisissez le role de ticket a regler pour chaque imprimante."
                Repeater {
                    model: devicesModel.layoutEntries
                    delegate: SettingsEntryTile {
                        required property var model
                        glyph: "\uD83D\uDCC4"
                        title: model.title
                        subtitle: model.subtitle
                        onClicked: PageKit.pushSettingsPage(Qt.resolvedUrl("PrinterTicketLayoutPage.qml"),
                                                                { scope: devicesPage.scope, role: model.role,
                                                                  pageTitle: model.pageTitle,
                                                                  pageSubtitle: model.pageSubtitle })
                    }
                }
            }

            SectionCard {
                Layout.fillWidth: true
                Layout.margins: 16
                title: "File d'impression"
                subtitle: "Surveillez les tickets en attente, les echecs et les impressions deja envoyees."
                SettingsEntryTile {
                    glyph: "\uD83D\uDDA8"
                    title: "Suivi des impressions"
                    subtitle: "Consultez la file locale et relancez les tickets si besoin."
                    onClicked: PageKit.pushSettingsPage(Qt.resolvedUrl("PrinterQueuePage.qml"),
                                                            { scope: devicesPage.scope })
                }
            }
        }
    }
}
