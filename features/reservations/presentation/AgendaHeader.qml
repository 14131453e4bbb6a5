import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Orvanel.Reservations
import Orvanel.Theme

// The day with its arrows, the day's four figures, the agenda's actions, the search field
// and the status filter with the day's counts.
Rectangle {
    id: agendaHeader

    property var pageModel
    signal addRequested()
    signal calendarRequested()
    signal shareRequested()

    // The cards' rule: spacings, texts and buttons follow the window's width; the day arrows do not.
    readonly property real layoutScale: AgendaLayout.scale(Window.width)
    readonly property real actionSide: 40 * layoutScale
    readonly property color green: "#0F5C2E"

    implicitHeight: headerColumn.implicitHeight + 24 * layoutScale
    color: "white"

    component DayNavButton: AbstractButton {
        id: navButton
        Layout.preferredWidth: 44
        Layout.preferredHeight: 44
        font.pixelSize: 22
        background: Rectangle {
            radius: 12
            color: navButton.down ? "#EEF1F4" : "white"
            border.color: AppTheme.light.outline
        }
        contentItem: Text {
            text: navButton.text
            font: navButton.font
            color: AppTheme.light.text
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        ToolTip.visible: hovered && ToolTip.text !== ""
        ToolTip.delay: 600
    }

    component ActionButton: AbstractButton {
        id: actionButton
        property bool filled: false
        Layout.preferredWidth: agendaHeader.actionSide
        Layout.preferredHeight: agendaHeader.actionSide
        font.pixelSize: 20 * agendaHeader.layoutScale
        Accessible.name: ToolTip.text
        ToolTip.visible: hovered
        ToolTip.delay: 600
        opacity: enabled ? 1 : 0.4
        background: Rectangle {
            radius: 10 * agendaHeader.layoutScale
            color: actionButton.filled ? agendaHeader.green : (actionButton.down ? "#EEF1F4" : "white")
            border.color: actionButton.filled ? agendaHeader.green : AppTheme.light.outline
        }
        contentItem: Text {
            text: actionButton.text
            font: actionButton.font
            color: actionButton.filled ? "white" : agendaHeader.green
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    ColumnLayout {
        id: headerColumn
        anchors.fill: parent
        anchors.margins: 12 * agendaHeader.layoutScale
        spacing: 8 * agendaHeader.layoutScale

        RowLayout {
            Layout.fillWidth: true
            DayNavButton {
                objectName: "previousDayButton"
                text: "‹"
                ToolTip.text: "Jour précédent"
                onClicked: agendaHeader.pageModel.previousDay()
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                Label {
                    objectName: "agendaDayLabel"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: agendaHeader.pageModel.dayLabel
                    font.bold: true
                    font.pixelSize: AppTheme.light.headline * agendaHeader.layoutScale
                    // A long day name shrinks rather than being cut.
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 12
                    color: AppTheme.light.text
                }
                Label {
                    objectName: "agendaDayHint"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: agendaHeader.pageModel.dayHint
                    font.pixelSize: 13 * agendaHeader.layoutScale
                    color: AppTheme.light.secondaryText
                }
            }
            DayNavButton {
                objectName: "nextDayButton"
                text: "›"
                ToolTip.text: "Jour suivant"
                onClicked: agendaHeader.pageModel.nextDay()
            }
        }

        // The day's figures, planned reservations only; each names itself in its tooltip.
        Rectangle {
            objectName: "agendaMetrics"
            Layout.fillWidth: true
            implicitHeight: 38 * agendaHeader.layoutScale
            radius: 12 * agendaHeader.layoutScale
            color: "#F7F8FA"
            border.color: AppTheme.light.outline

            Row {
                anchors.fill: parent
                Repeater {
                    model: agendaHeader.pageModel.figures.metrics
                    Item {
                        id: metric
                        required property var model
                        required property int index
                        objectName: "agendaMetric" + index
                        readonly property string label: model.label
                        readonly property string value: model.value
                        width: parent.width / 4
                        height: parent.height
                        Accessible.name: label
                        ToolTip.text: label
                        ToolTip.visible: metricHover.hovered
                        ToolTip.delay: 400
                        HoverHandler { id: metricHover }
                        Rectangle {
                            visible: metric.index > 0
                            width: 1
                            height: parent.height - 12
                            anchors.verticalCenter: parent.verticalCenter
                            color: AppTheme.light.outline
                        }
                        Label {
                            anchors.fill: parent
                            anchors.leftMargin: 4
                            anchors.rightMargin: 4
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            elide: Text.ElideRight
                            text: metric.model.icon + " " + metric.value
                            color: AppTheme.light.agendaMetricTones[metric.model.tone]
                            font.bold: true
                            font.pixelSize: 15 * agendaHeader.layoutScale
                        }
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8 * agendaHeader.layoutScale
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: agendaHeader.actionSide
                radius: 10 * agendaHeader.layoutScale
                color: "#F1F7F2"
                Label {
                    anchors.fill: parent
                    anchors.leftMargin: 12 * agendaHeader.layoutScale
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    text: "Agenda des réservations"
                    font.bold: true
                    font.pixelSize: 15 * agendaHeader.layoutScale
                    color: agendaHeader.green
                }
            }
            ActionButton {
                objectName: "addReservationButton"
                filled: true
                text: "+"
                font.bold: true
                ToolTip.text: "Nouvelle réservation"
                onClicked: agendaHeader.addRequested()
            }
            ActionButton {
                objectName: "calendarButton"
                text: "📅"
                ToolTip.text: "Calendrier"
                onClicked: agendaHeader.calendarRequested()
            }
            ActionButton {
                objectName: "shareButton"
                text: "⇪"
                ToolTip.text: "Partager"
                enabled: agendaHeader.pageModel.figures.canShare
                onClicked: agendaHeader.shareRequested()
            }
        }

        TextField {
            id: searchField
            objectName: "agendaSearchField"
            Layout.fillWidth: true
            leftPadding: 34
            rightPadding: clearSearch.visible ? 40 : 12
            placeholderText: "Rechercher par nom, téléphone, note ou source"
            text: agendaHeader.pageModel.filter.searchQuery
            onTextEdited: agendaHeader.pageModel.filter.setSearchQuery(text)
            Label {
                anchors.left: parent.left
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                text: "⌕"
                font.pixelSize: 18
                color: AppTheme.light.secondaryText
            }
            ToolButton {
                id: clearSearch
                objectName: "clearSearchButton"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: agendaHeader.pageModel.filter.searchQuery.trim() !== ""
                text: "✕"
                ToolTip.text: "Effacer la recherche"
                ToolTip.visible: hovered
                Accessible.name: "Effacer la recherche"
                onClicked: {
                    searchField.clear()
                    agendaHeader.pageModel.filter.clearSearch()
                }
            }
        }

        // One button per status: its icon and the day's count in a badge, its name in its tooltip.
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: [
                    { "label": "Reservations en attente", "icon": "\u23F2", "count": agendaHeader.pageModel.figures.plannedCount, "name": "filterPlanned" },
                    { "label": "Reservations arrivees", "icon": "\u2714", "count": agendaHeader.pageModel.figures.arrivedCount, "name": "filterArrived" },
                    { "label": "Reservations annulees", "icon": "\u2716", "count": agendaHeader.pageModel.figures.cancelledCount, "name": "filterCancelled" }
                ]
                delegate: AbstractButton {
                    id: filterButton
                    required property var modelData
                    required property int index
                    readonly property bool selected: agendaHeader.pageModel.filter.statusFilter === index
                    readonly property int count: modelData.count
                    objectName: modelData.name
                    Layout.fillWidth: true
                    Layout.preferredHeight: 40 * agendaHeader.layoutScale
                    checkable: false
                    Accessible.name: modelData.label
                    Accessible.role: Accessible.Button
                    Accessible.checked: selected
                    ToolTip.text: modelData.label
                    ToolTip.visible: hovered
                    ToolTip.delay: 400
                    onClicked: agendaHeader.pageModel.filter.setStatusFilter(index)
                    background: Rectangle {
                        radius: 12
                        color: filterButton.selected ? "#EAF5EC" : "white"
                        border.color: filterButton.selected ? agendaHeader.green : AppTheme.light.outline
                        border.width: filterButton.selected ? 2 : 1
                    }
                    contentItem: Item {
                        Row {
                            anchors.centerIn: parent
                            spacing: 6
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: filterButton.modelData.icon
                                font.pixelSize: 16 * agendaHeader.layoutScale
                                color: filterButton.selected ? agendaHeader.green : AppTheme.light.secondaryText
                            }
                            Rectangle {
                                anchors.verticalCenter: parent.verticalCenter
                                width: Math.max(24, badgeText.implicitWidth + 12)
                                height: 22
                                radius: 11
                                color: filterButton.selected ? agendaHeader.green : "#EEF1F4"
                                Text {
                                    id: badgeText
                                    anchors.centerIn: parent
                                    text: filterButton.count
                                    font.bold: true
                                    font.pixelSize: 13
                                    color: filterButton.selected ? "white" : AppTheme.light.text
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
