import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme
import Orvanel.Auth

// For a signed-in user without an active restaurant: create, join or activate one.
Page {
    id: onboardingPage

    property var scope

    title: "Configuration restaurant"
    background: Rectangle { color: AppTheme.light.background }

    RestaurantOnboardingModel {
        id: onboardingModel
        scope: onboardingPage.scope
    }

    header: ToolBar {
        background: Rectangle { color: AppTheme.light.surface }
        Label {
            anchors.verticalCenter: parent.verticalCenter
            x: 16
            text: onboardingPage.title
            font.pixelSize: AppTheme.light.appBarTitle
            font.bold: true
            color: AppTheme.light.text
        }
    }

    Flickable {
        id: onboardingScroll
        anchors.fill: parent
        contentWidth: width
        contentHeight: onboardingCard.implicitHeight + 48
        ScrollBar.vertical: ScrollBar {}

        Frame {
            id: onboardingCard
            width: Math.min(560, onboardingScroll.width - 32)
            x: (onboardingScroll.width - width) / 2
            y: 24
            padding: 20
            background: Rectangle {
                color: AppTheme.light.surface
                radius: AppTheme.light.cardRadius
                border.color: AppTheme.light.outline
            }

            ColumnLayout {
                width: parent.width
                spacing: 12

                Label {
                    text: "Aucun restaurant actif"
                    font.pixelSize: AppTheme.light.headline
                    font.weight: Font.ExtraBold
                    color: AppTheme.light.text
                }
                Label {
                    text: "Cree un restaurant ou demande a rejoindre un restaurant existant."
                    wrapMode: Text.WordWrap
                    color: AppTheme.light.text
                    Layout.fillWidth: true
                }
                Button {
                    objectName: "createButton"
                    highlighted: true
                    icon.name: "store"
                    text: onboardingModel.createButtonText
                    enabled: !onboardingModel.busy
                    onClicked: createDialog.open()
                    Layout.fillWidth: true
                }
                Button {
                    objectName: "scanButton"
                    visible: onboardingModel.qrScanning
                    text: onboardingModel.scanButtonText
                    enabled: !onboardingModel.busy
                    onClicked: {
                        if (onboardingModel.beginScan())
                            scannerPopup.open()
                    }
                    Layout.fillWidth: true
                }
                Button {
                    objectName: "joinButton"
                    text: onboardingModel.joinButtonText
                    enabled: !onboardingModel.busy
                    onClicked: joinDialog.open()
                    Layout.fillWidth: true
                }
                Button {
                    objectName: "activateButton"
                    visible: onboardingModel.restaurantIds.length > 0
                    text: onboardingModel.activateButtonText
                    enabled: !onboardingModel.busy
                    onClicked: selectDialog.open()
                    Layout.fillWidth: true
                }
            }
        }
    }

    Dialog {
        id: createDialog
        objectName: "createRestaurantDialog"
        title: "Creer un restaurant"
        modal: true
        anchors.centerIn: parent
        width: Math.min(480, onboardingPage.width - 32)
        onAboutToShow: {
            nameField.text = ""
            currencyField.text = "EUR"
            timezoneField.text = "Europe/Paris"
            addressField.text = ""
            phoneField.text = ""
        }
        onAccepted: onboardingModel.createRestaurant(nameField.text, currencyField.text, timezoneField.text,
                                                     addressField.text, phoneField.text)
        footer: DialogButtonBox {
            Button { text: "Annuler"; flat: true; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            Button { text: "Creer"; flat: true; DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
        }
        // A placeholder vanishes under a prefilled value ("EUR", "Europe/Paris"): each
        // field keeps its name above it.
        ColumnLayout {
            anchors.fill: parent
            spacing: 2
            Label { text: "Nom du restaurant"; font.pixelSize: 12 }
            TextField { id: nameField; placeholderText: "Nom du restaurant"; Layout.fillWidth: true }
            Label { text: "Devise"; font.pixelSize: 12 }
            TextField { id: currencyField; placeholderText: "Devise"; Layout.fillWidth: true }
            Label { text: "Timezone"; font.pixelSize: 12 }
            TextField { id: timezoneField; placeholderText: "Timezone"; Layout.fillWidth: true }
            Label { text: "Adresse"; font.pixelSize: 12 }
            TextField { id: addressField; placeholderText: "Adresse"; Layout.fillWidth: true }
            Label { text: "Telephone"; font.pixelSize: 12 }
            TextField { id: phoneField; placeholderText: "Telephone"; Layout.fillWidth: true }
        }
    }

    // The scanner page covers the window while it is open; closing it releases the camera.
    Popup {
        id: scannerPopup
        objectName: "scannerPopup"
        property string result: ""
        property bool typeInstead: false
        parent: Overlay.overlay
        x: 0
        y: 0
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        padding: 0
        modal: true
        closePolicy: Popup.CloseOnEscape
        background: Rectangle { color: "black" }
        onAboutToShow: {
            result = ""
            typeInstead = false
        }
        onClosed: {
            onboardingModel.finishScan(result)
            if (typeInstead)
                joinDialog.open()
        }

        Loader {
            anchors.fill: parent
            active: scannerPopup.visible
            sourceComponent: JoinRestaurantQrScannerPage {
                scope: onboardingPage.scope
                onManualEntryRequested: scannerPopup.typeInstead = true
                onClosed: inviteCode => {
                    scannerPopup.result = inviteCode
                    scannerPopup.close()
                }
            }
        }
    }

    Dialog {
        id: joinDialog
        objectName: "joinDialog"
        title: "Rejoindre un restaurant"
        modal: true
        focus: true
        anchors.centerIn: parent
        width: Math.min(480, onboardingPage.width - 32)
        onAboutToShow: codeField.text = ""
        // What is typed goes to the code at once.
        onOpened: codeField.forceActiveFocus()
        onAccepted: onboardingModel.requestJoinRestaurantWithInput(codeField.text)
        footer: DialogButtonBox {
            Button { text: "Annuler"; flat: true; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            Button { text: "Envoyer"; flat: true; DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
        }
        ColumnLayout {
            anchors.fill: parent
            TextField {
                id: codeField
                objectName: "joinCodeField"
                placeholderText: "Code QR invitation"
                Layout.fillWidth: true
                onAccepted: joinDialog.accept()
            }
            Label {
                text: "Demande le QR a un admin present."
                color: AppTheme.light.secondaryText
                font.pixelSize: AppTheme.light.bodySmall
            }
        }
    }

    Dialog {
        id: selectDialog
        title: "Selectionner le restaurant actif"
        modal: true
        anchors.centerIn: parent
        width: Math.min(480, onboardingPage.width - 32)
        onAboutToShow: restaurantChoice.currentIndex = 0
        onAccepted: onboardingModel.selectExistingRestaurant(restaurantChoice.currentText)
        footer: DialogButtonBox {
            Button { text: "Annuler"; flat: true; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            Button { text: "Activer"; flat: true; DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
        }
        ComboBox {
            id: restaurantChoice
            anchors.left: parent.left
            anchors.right: parent.right
            model: onboardingModel.restaurantIds
        }
    }
}
