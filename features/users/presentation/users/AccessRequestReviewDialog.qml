import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme
import Orvanel.Users

// "Nouvelle demande": completes the newcomer's details and adds or refuses the person.
Dialog {
    id: reviewDialog

    property AccessRequestReviewModel review

    title: "Nouvelle demande"
    modal: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    anchors.centerIn: Overlay.overlay
    width: Math.min(520, (parent ? parent.width : 520) - 32)

    background: Rectangle {
        color: AppTheme.light.surface
        radius: AppTheme.light.dialogRadius
    }

    ColumnLayout {
        width: parent.width
        spacing: 10
        enabled: reviewDialog.review !== null

        RowLayout {
            spacing: 12
            Rectangle {
                width: 44
                height: 44
                radius: 22
                color: Qt.rgba(0.06, 0.36, 0.18, 0.12)
                Label {
                    anchors.centerIn: parent
                    text: "\u263A"
                    color: AppTheme.light.primary
                    font.pixelSize: 22
                }
            }
            ColumnLayout {
                spacing: 2
                Label {
                    text: reviewDialog.review ? reviewDialog.review.heading : ""
                    font.bold: true
                    font.pixelSize: AppTheme.light.titleMedium
                }
                Label {
                    text: reviewDialog.review ? reviewDialog.review.emailLine : ""
                    color: AppTheme.light.secondaryText
                }
                Label {
                    text: reviewDialog.review ? reviewDialog.review.restaurantLine : ""
                    color: AppTheme.light.secondaryText
                }
                Label {
                    text: reviewDialog.review ? reviewDialog.review.codeLine : ""
                    color: AppTheme.light.secondaryText
                }
            }
        }

        Label { text: "Nom affiche" }
        TextField {
            Layout.fillWidth: true
            placeholderText: "Nom de la personne"
            text: reviewDialog.review ? reviewDialog.review.displayName : ""
            font.capitalization: Font.Capitalize
            onTextEdited: reviewDialog.review.displayName = text
        }
        Label { text: "Telephone" }
        TextField {
            Layout.fillWidth: true
            placeholderText: "Numero de telephone"
            inputMethodHints: Qt.ImhDialableCharactersOnly
            text: reviewDialog.review ? reviewDialog.review.phone : ""
            onTextEdited: reviewDialog.review.phone = text
        }
        Label { text: "Poste" }
        TextField {
            Layout.fillWidth: true
            placeholderText: "Ex: Serveur, cuisine, caisse"
            text: reviewDialog.review ? reviewDialog.review.jobTitle : ""
            onTextEdited: reviewDialog.review.jobTitle = text
        }
        Label { text: "Role a attribuer" }
        ComboBox {
            Layout.fillWidth: true
            model: reviewDialog.review ? reviewDialog.review.roleOptions : []
            textRole: "label"
            valueRole: "value"
            currentIndex: reviewDialog.review ? indexOfValue(reviewDialog.review.role) : 0
            onActivated: reviewDialog.review.role = currentValue
        }
        Label {
            Layout.fillWidth: true
            text: reviewDialog.review ? reviewDialog.review.roleDescription : ""
            color: AppTheme.light.secondaryText
            wrapMode: Text.WordWrap
        }
    }

    footer: DialogButtonBox {
        Button {
            text: "Refuser"
            flat: true
            onClicked: reviewDialog.review.reject()
        }
        Button {
            text: "Ajouter"
            highlighted: true
            onClicked: reviewDialog.review.approve()
        }
    }
}
