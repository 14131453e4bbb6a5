import QtQuick
import Orvanel.Theme

// "PAYÉ" across a settled ticket; it takes no touch, so the ticket still scrolls.
Item {
    Text {
        objectName: "paidWatermark"
        anchors.centerIn: parent
        text: "PAYÉ"
        font.pixelSize: 72
        font.weight: Font.Black
        font.letterSpacing: 0
        color: AppTheme.light.primary
        opacity: 0.14
        rotation: -0.55 * 180 / Math.PI
    }
}
