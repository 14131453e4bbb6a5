import QtQuick

// Vertical drag over a list of rows of equal height: reports the drop position,
// counted before the dragged row is taken out.
Item {
    id: reorderHandle

    property int index: 0
    property real rowHeight: 1
    property bool active: false
    signal dropped(int from, int to)

    DragHandler {
        id: rowDrag
        enabled: reorderHandle.active
        target: null
        yAxis.enabled: true
        xAxis.enabled: false
        onActiveChanged: {
            if (active)
                return
            const steps = Math.round(translation.y / reorderHandle.rowHeight)
            if (steps !== 0)
                reorderHandle.dropped(reorderHandle.index, reorderHandle.index + (steps > 0 ? steps + 1 : steps))
        }
    }
}
