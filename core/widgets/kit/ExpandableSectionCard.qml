import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme
import Orvanel.Kit

// A settings card whose body opens and closes from its header.
Item {
    id: expandableCard

    property string title
    property string subtitle
    property bool initiallyExpanded: false
    readonly property bool expanded: sectionState.expanded
    default property alias content: body.data

    implicitWidth: frame.implicitWidth
    implicitHeight: frame.implicitHeight + 16

    ExpandableSectionState {
        id: sectionState
        initiallyExpanded: expandableCard.initiallyExpanded
    }

    Frame {
        id: frame
        width: parent.width
        padding: 0
        background: Rectangle {
            color: AppTheme.light.surface
            radius: AppTheme.light.cardRadius
            border.color: AppTheme.light.outline
            border.width: 1
        }

        ColumnLayout {
            width: parent.width
            spacing: 0

            ItemDelegate {
                objectName: "expandableHeader"
                Layout.fillWidth: true
                padding: 16
                onClicked: sectionState.toggle()
                contentItem: RowLayout {
                    ColumnLayout {
                        Layout.fillWidth: true
                        Label {
                            text: expandableCard.title
                            font.pixelSize: AppTheme.light.titleLarge
                            font.bold: true
                            color: AppTheme.light.text
                            Layout.fillWidth: true
                            wrapMode: Text.WordWrap
                        }
                        Label {
                            text: expandableCard.subtitle
                            font.pixelSize: AppTheme.light.bodyMedium
                            color: AppTheme.light.text
                            Layout.fillWidth: true
                            wrapMode: Text.WordWrap
                        }
                    }
                    Label {
                        objectName: "chevron"
                        text: "\u2304"
                        font.pixelSize: 22
                        color: AppTheme.light.secondaryText
                        rotation: sectionState.expanded ? 180 : 0
                        Behavior on rotation { NumberAnimation { duration: 180 } }
                    }
                }
            }
            Rectangle {
                visible: sectionState.expanded
                Layout.fillWidth: true
                implicitHeight: 1
                color: AppTheme.light.outline
            }
            ColumnLayout {
                id: body
                visible: sectionState.expanded
                Layout.fillWidth: true
                Layout.margins: 16
            }
        }
    }
}
