import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// A pending access request with its two actions.
Frame {
    id: requestCard

    // {userId, title, subtitle}
    property var entry: ({})
    signal rejectRequested()
    signal chooseRoleRequested()

    Layout.fillWidth: true
    padding: 12
    background: Rectangle {
        color: AppTheme.light.surface
        radius: AppTheme.light.cardRadius
        border.color: AppTheme.light.outline
        border.width: 1
    }

    ColumnLayout {
        width: parent.width
        spacing: 4
        Label {
            text: requestCard.entry.title || ""
            font.bold: true
            color: AppTheme.light.text
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
        }
        Label {
            text: requestCard.entry.subtitle || ""
            color: AppTheme.light.secondaryText
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button {
                text: "Refuser"
                flat: true
                onClicked: requestCard.rejectRequested()
            }
            Button {
                text: "Choisir role"
                highlighted: true
                onClicked: requestCard.chooseRoleRequested()
            }
        }
    }
}
