import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// A section's title and the number of its articles; a card for the correction sections.
Rectangle {
    id: heading

    property string title
    property string subtitle
    property int count
    property bool card: false
    property bool highlighted: false
    readonly property color tone: highlighted ? AppTheme.light.highlight : AppTheme.light.captionText

    implicitHeight: card ? 58 : 26
    radius: card ? 16 : 0
    color: !card ? "transparent" : highlighted ? AppTheme.light.highlightFill : "white"
    border.color: !card ? "transparent" : highlighted ? AppTheme.light.highlight : AppTheme.light.quietFill

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: heading.card ? 12 : 0
        anchors.rightMargin: heading.card ? 12 : 0
        spacing: 8
        ColumnLayout {
            Layout.fillWidth: heading.card
            spacing: 2
            Label { text: heading.title; font.pixelSize: 14; font.weight: Font.ExtraBold; color: heading.card ? AppTheme.light.headingText : heading.tone }
            Label { visible: heading.subtitle !== ""; text: heading.subtitle; font.pixelSize: 12; color: AppTheme.light.captionText }
        }
        Rectangle {
            implicitWidth: countLabel.implicitWidth + 16
            implicitHeight: 22
            radius: 11
            color: Qt.rgba(heading.tone.r, heading.tone.g, heading.tone.b, 0.12)
            Label { id: countLabel; anchors.centerIn: parent; text: String(heading.count); color: heading.tone; font.bold: true; font.pixelSize: 12 }
        }
        Item { Layout.fillWidth: !heading.card }
    }
}
