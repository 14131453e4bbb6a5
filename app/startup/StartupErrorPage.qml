import QtQuick
import QtQuick.Controls.Basic

// Replaces the application when start-up fails; the error is selectable so that it can be copied.
Rectangle {
    id: errorPage

    property string errorText

    color: "white"

    Flickable {
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, errorColumn.implicitHeight + 48)
        clip: true

        Column {
            id: errorColumn

            width: Math.min(720, parent.width - 48)
            anchors.centerIn: parent
            spacing: 16

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 56
                height: 56
                radius: 28
                color: "#d32f2f"

                Label {
                    anchors.centerIn: parent
                    text: "!"
                    color: "white"
                    font.pixelSize: 34
                    font.bold: true
                }
            }

            Label {
                objectName: "startupErrorTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: "Zelto Restaurants ne peut pas demarrer"
                font.pointSize: 22
                font.bold: true
            }

            Label {
                objectName: "startupErrorExplanation"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: "Le navigateur a rencontre une erreur pendant l initialisation. Cette page remplace l ecran blanc pour faciliter le diagnostic."
            }

            Rectangle {
                width: parent.width
                height: errorDetails.implicitHeight + 24
                color: "#ffebee"
                border.color: "#d32f2f"
                radius: 8

                TextEdit {
                    id: errorDetails

                    objectName: "startupErrorDetails"
                    anchors.fill: parent
                    anchors.margins: 12
                    text: errorPage.errorText
                    readOnly: true
                    selectByMouse: true
                    persistentSelection: true
                    wrapMode: TextEdit.Wrap
                    font.family: "monospace"
                    color: "#b71c1c"
                }
            }
        }
    }
}
