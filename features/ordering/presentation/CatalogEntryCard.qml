import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// One article: its name, its price (and category), a stepper; a tap adds one.
Rectangle {
    id: entryCard

    property var card
    property bool compact: false
    signal incrementRequested()
    signal quantityChangeRequested(int quantity)
    signal quantityTapped()

    implicitHeight: compact ? 124 : 64
    radius: 12
    color: AppTheme.light.surface
    border.color: card.quantity > 0 ? AppTheme.light.primary : AppTheme.light.outline

    MouseArea { anchors.fill: parent; onClicked: entryCard.incrementRequested() }

    RowLayout {
        visible: !entryCard.compact
        anchors.fill: parent
        anchors.margins: 10
        ColumnLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                text: entryCard.card.name
                font.bold: true
                font.pixelSize: entryCard.card.fontSize
                maximumLineCount: 2
                elide: Text.ElideRight
                wrapMode: Text.Wrap
                color: AppTheme.light.text
            }
            Label {
                text: entryCard.card.subtitle
                font.pixelSize: AppTheme.light.bodySmall
                color: AppTheme.light.secondaryText
            }
        }
        MiniStepper {
            quantity: entryCard.card.quantity
            onQuantityChangeRequested: (q) => entryCard.quantityChangeRequested(q)
            onQuantityTapped: entryCard.quantityTapped()
        }
    }

    ColumnLayout {
        visible: entryCard.compact
        anchors.fill: parent
        anchors.margins: 8
        Label {
            Layout.fillWidth: true
            text: entryCard.card.name
            font.bold: true
            font.pixelSize: entryCard.card.compactFontSize
            maximumLineCount: 2
            elide: Text.ElideRight
            wrapMode: Text.Wrap
            color: AppTheme.light.text
        }
        Label {
            visible: entryCard.card.categoryName !== ""
            text: entryCard.card.categoryName
            font.pixelSize: AppTheme.light.bodySmall
            color: AppTheme.light.secondaryText
            elide: Text.ElideRight
        }
        Item { Layout.fillHeight: true }
        RowLayout {
            Layout.fillWidth: true
            Label { Layout.fillWidth: true; text: entryCard.card.priceText; font.bold: true; color: AppTheme.light.text }
            MiniStepper {
                compact: true
                quantity: entryCard.card.quantity
                onQuantityChangeRequested: (q) => entryCard.quantityChangeRequested(q)
                onQuantityTapped: entryCard.quantityTapped()
            }
        }
    }
}
