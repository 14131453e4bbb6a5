import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme
import Orvanel.Kit
import Orvanel.Printing

// This device's print queue: waiting, failed and sent jobs, with their retries.
Page {
    id: queuePage

    property var scope

    title: "File d'impression"
    background: Rectangle { color: AppTheme.light.background }

    PrinterQueuePageModel {
        id: queueModel
        scope: queuePage.scope
    }

    header: PrinterPageHeader {
        title: queuePage.title
        onBack: queuePage.StackView.view ? queuePage.StackView.view.pop() : undefined
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: queueModel.loading
    }

    Label {
        anchors.centerIn: parent
        visible: queueModel.errorText !== ""
        text: queueModel.errorText
        color: AppTheme.light.text
    }

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth
        visible: !queueModel.loading && queueModel.errorText === ""

        ColumnLayout {
            width: parent.width
            spacing: 0

            SectionCard {
                Layout.fillWidth: true
                Layout.margins: 16
                Layout.bottomMargin: 0
                title: "Suivi des impressions"
                subtitle: "Consultez les tickets en attente, les echecs et les tickets deja envoyes."
                Flow {
                    Layout.fillWidth: true
                    spacing: 8
                    QueueCountChip { label: "En attente"; count: queueModel.pendingCount; tint: AppTheme.light.warning }
                    QueueCountChip { label: "Echecs"; count: queueModel.failedCount; tint: AppTheme.light.error }
                    QueueCountChip { label: "Envoyes"; count: queueModel.sentCount; tint: AppTheme.light.success }
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: 8
                    Button {
                        objectName: "retryAllButton"
                        text: "Reessayer la file"
                        enabled: queueModel.canRetryAll
                        onClicked: queueModel.retryAll()
                    }
                    Button {
                        objectName: "clearSentButton"
                        text: "Vider les envoyes"
                        enabled: queueModel.canClearSent
                        onClicked: queueModel.clearSent()
                    }
                }
            }

            SectionCard {
                visible: queueModel.empty
                Layout.fillWidth: true
                Layout.margins: 16
                Layout.bottomMargin: 0
                title: "Aucun ticket"
                subtitle: "La file est vide pour le moment."
                Label {
                    text: "Les jobs d'impression synchronises apparaitront ici des leur creation."
                    color: AppTheme.light.text
                    wrapMode: Text.WordWrap
                    Layout.fillWidth: true
                }
            }

            Repeater {
                model: queueModel.sections
                // Bound to the groups' and jobs' roles: a changed job redraws its own tile.
                delegate: ExpandableSectionCard {
                    id: sectionCard
                    required property var model
                    required property int index
                    readonly property string sectionIcon: ["\u23F3", "\u26A0", "\u2705"][index]
                    Layout.fillWidth: true
                    Layout.margins: 16
                    Layout.bottomMargin: 0
                    title: model.title
                    subtitle: model.description
                    initiallyExpanded: model.jobCount > 0

                    Label {
                        visible: sectionCard.model.jobCount === 0
                        text: sectionCard.model.emptyText
                        color: AppTheme.light.secondaryText
                        Layout.margins: 16
                    }
                    Repeater {
                        model: sectionCard.model.jobs
                        delegate: PrinterQueuedJobTile {
                            required property var model
                            Layout.margins: 16
                            job: model
                            icon: sectionCard.sectionIcon
                            canRetry: sectionCard.model.canRetry
                            onRetry: queueModel.retryJob(model.id)
                            onRemove: queueModel.deleteJob(model.id)
                        }
                    }
                }
            }

            Item { implicitHeight: 16 }
        }
    }
}
