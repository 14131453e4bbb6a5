import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Orvanel.Reservations
import Orvanel.Theme

// One reservation: its time, customer, status, guests, phone and notes.
Rectangle {
    id: reservationCard

    property var card: ({})
    property bool showDate: false
    // The AgendaCardActionsModel of the page.
    property var actions
    signal editRequested()

    // Paddings, radii, text sizes and the left column follow the window's width.
    readonly property real scale: AgendaLayout.scale(Window.width)
    readonly property real textSize: 14 * scale
    readonly property int actionCount: (card.showEdit === true ? 1 : 0) + (card.planned === true ? 2 : 0)
                                       + (card.showBack === true ? 1 : 0)
    readonly property var actionSize: AgendaLayout.actionButtonSize(detailsColumn.width, actionCount)

    component CardChip: Rectangle {
        id: cardChip
        property string icon
        property string label
        property bool warning: false
        readonly property color tone: warning ? "#B7791F" : AppTheme.light.text
        implicitWidth: chipContent.implicitWidth + 14 * reservationCard.scale
        implicitHeight: chipContent.implicitHeight + 8 * reservationCard.scale
        radius: height / 2
        color: warning ? Qt.rgba(0.718, 0.475, 0.122, 0.12) : "#F3F5F7"
        Row {
            id: chipContent
            anchors.centerIn: parent
            spacing: 4
            Text { visible: text !== ""; text: icon; font.pixelSize: reservationCard.textSize; color: cardChip.tone }
            Text { text: label; font.pixelSize: reservationCard.textSize; color: cardChip.tone; font.bold: cardChip.warning }
        }
    }

    // Asks first; the answer "Oui" runs the action.
    function confirmThen(title, question, action) {
        const dialog = confirmComponent.createObject(reservationCard, { "title": title, "text": question })
        dialog.answered.connect(yes => { if (yes) action() })
        destroyWhenClosed(dialog)
        dialog.open()
    }
    function setStatus(question, status) {
        confirmThen("Confirmer", question, () => reservationCard.actions.setStatus(reservationCard.card.id, status))
    }
    // A popup still open when its card goes is destroyed with the card, before its closed
    // signal runs.
    function destroyWhenClosed(popup) {
        popup.closed.connect(() => {
            if (reservationCard)
                popup.destroy()
        })
    }
    function openSmsChoices() {
        const sheet = smsComponent.createObject(reservationCard, { "choices": actions.smsChoices(card.id) })
        sheet.templateChosen.connect(index => reservationCard.actions.sendTemplate(reservationCard.card.id, index))
        sheet.customChosen.connect(() => {
            const dialog = customComponent.createObject(reservationCard,
                                                        { "text": reservationCard.actions.customMessagePrefill(reservationCard.card.id) })
            dialog.used.connect(text => reservationCard.actions.sendCustomMessage(reservationCard.card.id, text))
            destroyWhenClosed(dialog)
            dialog.open()
        })
        destroyWhenClosed(sheet)
        sheet.open()
    }

    Component { id: confirmComponent; ConfirmDialog {} }
    Component { id: smsComponent; SmsChoicesSheet {} }
    Component { id: customComponent; CustomMessageDialog {} }

    implicitHeight: cardColumn.implicitHeight + 2 * cardColumn.anchors.margins
    radius: 14 * scale
    color: card.highlighted ? AppTheme.light.highlightedReservationFill : "white"
    border.width: card.highlighted ? 2 : 1
    border.color: card.highlighted ? Qt.rgba(0.06, 0.36, 0.18, 0.38) : AppTheme.light.reservationBorder
    Behavior on color { ColorAnimation { duration: 220 } }

    ColumnLayout {
        id: cardColumn
        anchors.fill: parent
        anchors.margins: 12 * reservationCard.scale
        spacing: 8

        Label {
            visible: reservationCard.card.highlighted === true
            text: "Réservation ciblée"
            font.pixelSize: reservationCard.textSize
            color: AppTheme.light.primary
            font.bold: true
        }
        Label {
            visible: reservationCard.showDate
            text: (reservationCard.card.date || "") + " • " + (reservationCard.card.time || "")
            font.pixelSize: reservationCard.textSize
            color: AppTheme.light.secondaryText
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            ColumnLayout {
                // A fixed left column: its filling children must not widen it.
                Layout.fillWidth: false
                Layout.preferredWidth: 82 * reservationCard.scale
                Layout.maximumWidth: 82 * reservationCard.scale
                Layout.alignment: Qt.AlignTop
                spacing: 6
                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 44
                    radius: 10 * reservationCard.scale
                    color: AppTheme.light.reservedFill
                    Label {
                        anchors.centerIn: parent
                        text: "🕒 " + (reservationCard.card.time || "")
                        font.bold: true
                        font.pixelSize: 16 * reservationCard.scale
                        color: AppTheme.light.primary
                    }
                }
                Button {
                    Layout.fillWidth: true
                    visible: reservationCard.card.canCall === true
                    text: "☎\nAppeler"
                    font.capitalization: Font.MixedCase
                    font.pixelSize: 12 * reservationCard.scale
                    leftPadding: 2
                    rightPadding: 2
                    palette.button: AppTheme.light.reservationNeutralFill
                    palette.buttonText: AppTheme.light.reservationNeutralText
                    onClicked: reservationCard.confirmThen("Appeler le client", reservationCard.card.callQuestion,
                                                          () => reservationCard.actions.callClient(reservationCard.card.id))
                }
                Button {
                    Layout.fillWidth: true
                    visible: reservationCard.card.canSms === true
                    text: "✉\nMessage"
                    font.capitalization: Font.MixedCase
                    font.pixelSize: 12 * reservationCard.scale
                    leftPadding: 2
                    rightPadding: 2
                    palette.button: AppTheme.light.reservationActionFill
                    palette.buttonText: AppTheme.light.reservationActionText
                    onClicked: reservationCard.openSmsChoices()
                }
            }
            ColumnLayout {
                id: detailsColumn
                Layout.fillWidth: true
                spacing: 6
                RowLayout {
                    Layout.fillWidth: true
                    Label {
                        Layout.fillWidth: true
                        text: reservationCard.card.name || ""
                        font.bold: true
                        font.pixelSize: 16 * reservationCard.scale
                        elide: Text.ElideRight
                        color: AppTheme.light.text
                    }
                    Item {
                        implicitWidth: statusText.implicitWidth + 16
                        implicitHeight: statusText.implicitHeight + 6
                        Rectangle {
                            anchors.fill: parent
                            radius: 10 * reservationCard.scale
                            color: AppTheme.light.reservationStatusTones[reservationCard.card.status || 0]
                            opacity: 0.1
                        }
                        Label {
                            id: statusText
                            anchors.centerIn: parent
                            text: reservationCard.card.statusLabel || ""
                            font.pixelSize: reservationCard.textSize
                            color: AppTheme.light.reservationStatusTones[reservationCard.card.status || 0]
                            font.bold: true
                        }
                    }
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: 6
                    // No guests is a booking to check: the chip turns amber and says so.
                    CardChip {
                        objectName: "guestsChip"
                        warning: !(reservationCard.card.guests > 0)
                        icon: warning ? "\u26A0" : "\uD83D\uDC65"
                        label: String(reservationCard.card.guests || 0)
                    }
                    CardChip {
                        objectName: "checkGuestsChip"
                        visible: !(reservationCard.card.guests > 0)
                        warning: true
                        label: "À vérifier"
                    }
                    CardChip {
                        objectName: "phoneChip"
                        visible: (reservationCard.card.phone || "") !== ""
                        icon: "☎"
                        label: reservationCard.card.phone || ""
                    }
                }
                Label {
                    Layout.fillWidth: true
                    visible: (reservationCard.card.notes || "") !== ""
                    text: reservationCard.card.notes || ""
                    font.pixelSize: reservationCard.textSize
                    wrapMode: Text.Wrap
                    color: AppTheme.light.text
                    padding: 8 * reservationCard.scale
                    background: Rectangle { color: "white"; radius: 8 * reservationCard.scale; border.color: AppTheme.light.reservationBorder }
                }
                Row {
                    id: statusActions
                    Layout.alignment: Qt.AlignRight
                    visible: reservationCard.actionCount > 0
                    spacing: 8
                    ReservationActionButton {
                        size: reservationCard.actionSize.side
                        iconSize: reservationCard.actionSize.icon
                        visible: reservationCard.card.showEdit === true
                        glyph: "✎"
                        tip: "Modifier"
                        onClicked: reservationCard.editRequested()
                    }
                    ReservationActionButton {
                        size: reservationCard.actionSize.side
                        iconSize: reservationCard.actionSize.icon
                        visible: reservationCard.card.planned === true
                        glyph: "✓"
                        tip: "Marquer arrivé"
                        fill: AppTheme.light.reservationActionFill
                        ink: AppTheme.light.reservationActionText
                        onClicked: reservationCard.setStatus(reservationCard.card.arriveQuestion, 1)
                    }
                    ReservationActionButton {
                        size: reservationCard.actionSize.side
                        iconSize: reservationCard.actionSize.icon
                        visible: reservationCard.card.planned === true
                        glyph: "✕"
                        tip: "Annuler"
                        fill: AppTheme.light.reservationCancelFill
                        ink: AppTheme.light.reservationCancelText
                        onClicked: reservationCard.setStatus(reservationCard.card.cancelQuestion, 2)
                    }
                    ReservationActionButton {
                        size: reservationCard.actionSize.side
                        iconSize: reservationCard.actionSize.icon
                        visible: reservationCard.card.showBack === true
                        enabled: reservationCard.card.backEnabled === true
                        glyph: "↶"
                        tip: "Retour"
                        ink: AppTheme.light.secondaryText
                        onClicked: reservationCard.setStatus(reservationCard.card.backQuestion, 0)
                    }
                }
            }
        }
    }
}
