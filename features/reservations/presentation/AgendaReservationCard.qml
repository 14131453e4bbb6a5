import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// One reservation: its time, customer, status, guests, phone and notes.
Rectangle {
    id: reservationCard

    property var card: ({})
    property bool showDate: false
    signal editRequested()

    implicitHeight: cardColumn.implicitHeight + 24
    radius: 14
    color: card.highlighted ? "#F8FCF8" : "white"
    border.width: card.highlighted ? 2 : 1
    border.color: card.highlighted ? Qt.rgba(0.06, 0.36, 0.18, 0.38) : "#E7CDA2"
    Behavior on color { ColorAnimation { duration: 220 } }

    ColumnLayout {
        id: cardColumn
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8

        Label {
            visible: reservationCard.card.highlighted === true
            text: "Réservation ciblée"
            color: "#0F5C2E"
            font.bold: true
        }
        Label {
            visible: reservationCard.showDate
            text: (reservationCard.card.date || "") + " • " + (reservationCard.card.time || "")
            color: AppTheme.light.secondaryText
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Rectangle {
                Layout.preferredWidth: 72
                Layout.preferredHeight: 44
                radius: 10
                color: "#EAF5EC"
                Label {
                    anchors.centerIn: parent
                    text: reservationCard.card.time || ""
                    font.bold: true
                    font.pixelSize: 18
                    color: "#0F5C2E"
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6
                RowLayout {
                    Layout.fillWidth: true
                    Label {
                        Layout.fillWidth: true
                        text: reservationCard.card.name || ""
                        font.bold: true
                        font.pixelSize: 16
                        elide: Text.ElideRight
                        color: AppTheme.light.text
                    }
                    Item {
                        implicitWidth: statusText.implicitWidth + 16
                        implicitHeight: statusText.implicitHeight + 6
                        Rectangle {
                            anchors.fill: parent
                            radius: 10
                            color: reservationCard.card.statusColor || "#B7791F"
                            opacity: 0.1
                        }
                        Label {
                            id: statusText
                            anchors.centerIn: parent
                            text: reservationCard.card.statusLabel || ""
                            color: reservationCard.card.statusColor || "#B7791F"
                            font.bold: true
                        }
                    }
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: 6
                    Label {
                        text: (reservationCard.card.guests || 0) + " pers"
                        color: reservationCard.card.guests > 0 ? AppTheme.light.text : "#B7791F"
                    }
                    Label {
                        visible: reservationCard.card.guests <= 0
                        text: "À vérifier"
                        color: "#B7791F"
                    }
                    Label {
                        visible: (reservationCard.card.phone || "") !== ""
                        text: "☎ " + (reservationCard.card.phone || "")
                        color: AppTheme.light.secondaryText
                    }
                }
                Label {
                    Layout.fillWidth: true
                    visible: (reservationCard.card.notes || "") !== ""
                    text: reservationCard.card.notes || ""
                    wrapMode: Text.Wrap
                    color: AppTheme.light.text
                }
            }
        }
    }
}
