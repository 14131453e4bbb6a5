import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Ordering

// The session's own actions; arrows frame the strip when it is narrow or scrolled.
RowLayout {
    id: actionBar

    required property OrderSessionBar bar
    readonly property bool arrows: bar.showsArrows(width, strip.contentX, strip.contentWidth - strip.width)

    spacing: 6
    ToolButton {
        visible: actionBar.arrows
        text: "\u25C0"
        ToolTip.text: "Defiler vers la gauche"
        enabled: actionBar.bar.canScrollLeft(strip.contentX)
        onClicked: scrollBy(-220)
    }
    ListView {
        id: strip
        Layout.fillWidth: true
        Layout.preferredHeight: 44
        orientation: ListView.Horizontal
        spacing: 10
        clip: true
        model: actionBar.bar.buttons
        delegate: OrderButton {
            required property var model
            text: model.label
            enabled: model.enabled
            filled: model.filled
            ToolTip.text: model.label
            onClicked: actionBar.bar.trigger(model.action)
        }
        Behavior on contentX { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }
    }
    ToolButton {
        visible: actionBar.arrows
        text: "\u25B6"
        ToolTip.text: "Defiler vers la droite"
        enabled: actionBar.bar.canScrollRight(strip.contentX, strip.contentWidth - strip.width)
        onClicked: scrollBy(220)
    }

    function scrollBy(step) {
        const maximum = Math.max(0, strip.contentWidth - strip.width)
        strip.contentX = Math.min(maximum, Math.max(0, strip.contentX + step))
    }
}
