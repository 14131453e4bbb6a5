import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme
import Orvanel.Kit
import Orvanel.Printing

// The printer of one role: how it is reached, its paper, address and buzzer, with
// connection, test ticket and buzzer tests before saving.
Page {
    id: rolePage

    property var scope
    property string role: "caisse"
    property string pageTitle
    property string pageSubtitle

    title: pageTitle
    background: Rectangle { color: AppTheme.light.background }

    PrinterRoleSettingsPageModel {
        id: form
        role: rolePage.role
        title: rolePage.pageTitle
        scope: rolePage.scope
    }

    Connections {
        target: form.discovery
        function onPrintersReady() { discoveredSheet.open() }
    }

    header: PrinterPageHeader {
        title: rolePage.pageTitle
        onBack: rolePage.StackView.view ? rolePage.StackView.view.pop() : undefined
    }

    DiscoveredPrintersSheet {
        id: discoveredSheet
        parent: Overlay.overlay
        devices: form.discovery.printers
        onAnswered: index => form.discovery.choose(index)
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: form.loading
    }

    Label {
        anchors.centerIn: parent
        visible: form.errorText !== ""
        text: form.errorText
        color: AppTheme.light.text
    }

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth
        visible: !form.loading && form.errorText === ""

        ColumnLayout {
            width: parent.width
            spacing: 0

            SectionCard {
                Layout.fillWidth: true
                Layout.margins: 16
                title: rolePage.pageTitle
                subtitle: rolePage.pageSubtitle

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    Button {
                        objectName: "lanSegment"
                        Layout.fillWidth: true
                        checkable: true
                        checked: !form.connection.embedded
                        text: "\uD83D\uDCF6  Reseau local"
                        onClicked: form.connection.embedded = false
                    }
                    Button {
                        objectName: "embeddedSegment"
                        Layout.fillWidth: true
                        checkable: true
                        checked: form.connection.embedded
                        text: "\uD83D\uDCF1  Imprimante integree"
                        onClicked: form.connection.embedded = true
                    }
                }

                SettingsEntryTile {
                    objectName: "lanScanEntry"
                    enabled: !form.connection.embedded
                    glyph: form.discovery.scanning ? "\u231B" : "\uD83D\uDD0D"
                    title: "Recherche automatique LAN"
                    subtitle: "Scanne le reseau local pour detecter les imprimantes reseau compatibles."
                    onClicked: form.discovery.scanLan()
                }
                SettingsEntryTile {
                    objectName: "embeddedDetectionEntry"
                    enabled: !form.discovery.detecting
                    glyph: form.discovery.detecting ? "\u231B" : "\uD83D\uDCF1"
                    title: "Recherche imprimante integree de cet appareil"
                    subtitle: form.discovery.embeddedSubtitle
                    onClicked: form.discovery.detectEmbedded()
                }

                Label { text: "Nom personnalise"; color: AppTheme.light.text }
                TextField {
                    objectName: "nameField"
                    Layout.fillWidth: true
                    placeholderText: "Exemple : Cuisine principale"
                    text: form.connection.name
                    onTextEdited: form.connection.name = text
                }

                Label { text: "Largeur papier"; color: AppTheme.light.text }
                RowLayout {
                    RadioButton {
                        text: "58 mm"
                        checked: form.connection.paperWidthIndex === 0
                        onClicked: form.connection.paperWidthIndex = 0
                    }
                    RadioButton {
                        text: "80 mm"
                        checked: form.connection.paperWidthIndex === 1
                        onClicked: form.connection.paperWidthIndex = 1
                    }
                }

                ColumnLayout {
                    visible: !form.connection.embedded
                    Layout.fillWidth: true
                    Label { text: "Adresse IP"; color: AppTheme.light.text }
                    TextField {
                        objectName: "ipField"
                        Layout.fillWidth: true
                        placeholderText: "Exemple : 192.168.1.50"
                        inputMethodHints: Qt.ImhFormattedNumbersOnly
                        text: form.connection.ip
                        onTextEdited: form.connection.ip = text
                    }
                    Label { text: "Port"; color: AppTheme.light.text }
                    TextField {
                        objectName: "portField"
                        Layout.fillWidth: true
                        placeholderText: "9100"
                        inputMethodHints: Qt.ImhDigitsOnly
                        text: form.connection.portText
                        onTextEdited: form.connection.portText = text
                    }
                }
                Label {
                    visible: form.connection.embedded
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: form.discovery.embeddedDescription
                    color: AppTheme.light.text
                }

                Label {
                    visible: form.currentConfigurationText !== ""
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: form.currentConfigurationText
                    color: AppTheme.light.secondaryText
                }

                Flow {
                    Layout.fillWidth: true
                    spacing: 8
                    ActionButton {
                        label: form.connection.embedded ? "Tester l'hote" : "Tester la connexion"
                        glyph: "\uD83D\uDD0C"
                        busy: form.busy.testing
                        onClicked: form.testConnection()
                    }
                    ActionButton {
                        label: "Imprimer un test"
                        glyph: "\uD83D\uDDA8"
                        busy: form.busy.printingTest
                        onClicked: form.printTest()
                    }
                    ActionButton {
                        label: "Enregistrer"
                        glyph: "\uD83D\uDCBE"
                        font.bold: true
                        busy: form.busy.saving
                        onClicked: form.save()
                    }
                    ActionButton {
                        visible: form.canDisable
                        label: "Desactiver"
                        glyph: "\u23FB"
                        busy: form.busy.disabling
                        onClicked: form.disable()
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    ColumnLayout {
                        Layout.fillWidth: true
                        Label { text: "Peripheriques attaches - Buzzer RJ11"; font.bold: true; color: AppTheme.light.text }
                        Label {
                            text: form.buzzer.summary
                            color: AppTheme.light.secondaryText
                            wrapMode: Text.WordWrap
                            Layout.fillWidth: true
                        }
                    }
                    Switch {
                        objectName: "buzzerSwitch"
                        checked: form.buzzer.enabled
                        onToggled: form.buzzer.enabled = checked
                    }
                }

                ColumnLayout {
                    visible: form.buzzer.enabled
                    Layout.fillWidth: true
                    Label { text: "Repetitions"; color: AppTheme.light.text }
                    ComboBox {
                        Layout.fillWidth: true
                        model: form.buzzer.repeatLabels
                        currentIndex: form.buzzer.repeatCount - 1
                        onActivated: index => form.buzzer.repeatCount = index + 1
                    }
                    Label { text: "Broche RJ11 buzzer"; color: AppTheme.light.text }
                    ComboBox {
                        Layout.fillWidth: true
                        model: form.buzzer.pinLabels
                        currentIndex: form.buzzer.pinIndex
                        onActivated: index => form.buzzer.pinIndex = index
                    }
                    ActionButton {
                        label: "Tester buzzer"
                        glyph: "\uD83D\uDD14"
                        busy: form.busy.testingBuzzer
                        onClicked: form.testBuzzer()
                    }
                    Label { text: "Duree impulsion : " + form.buzzer.pulseDurationMs + " ms"; color: AppTheme.light.text }
                    Slider {
                        Layout.fillWidth: true
                        from: 50; to: 500; stepSize: 50; snapMode: Slider.SnapAlways
                        value: form.buzzer.pulseDurationMs
                        onMoved: form.buzzer.setPulseDuration(value)
                        ToolTip.visible: pressed
                        ToolTip.text: Math.round(value) + " ms"
                    }
                    Label { text: "Pause entre impulsions : " + form.buzzer.pauseBetweenPulsesMs + " ms"; color: AppTheme.light.text }
                    Slider {
                        Layout.fillWidth: true
                        from: 50; to: 500; stepSize: 50; snapMode: Slider.SnapAlways
                        value: form.buzzer.pauseBetweenPulsesMs
                        onMoved: form.buzzer.setPauseBetweenPulses(value)
                        ToolTip.visible: pressed
                        ToolTip.text: Math.round(value) + " ms"
                    }
                    Label {
                        text: "Le buzzer est declenche uniquement apres une impression confirmee."
                        color: AppTheme.light.secondaryText
                        wrapMode: Text.WordWrap
                        Layout.fillWidth: true
                    }
                }

                Label {
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    color: AppTheme.light.secondaryText
                    text: "La largeur papier pilote deja la compacite des tickets. Le mode integre sert a detecter et parametrer l'imprimante embarquee de l'appareil, tandis que le mode reseau reste utilise pour les imprimantes LAN."
                }
            }
        }
    }
}
