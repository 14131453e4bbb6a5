import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The content of a dialog or a sheet: its header on top and its actions at the bottom stay
// in view, and the body between them scrolls when the whole is taller than the height the
// frame is given (a 720 px window, a narrow one). As high as what it holds otherwise.
Item {
    id: frame

    default property alias body: bodyColumn.data
    property alias header: headerColumn.data
    property alias actions: actionsColumn.data
    property real spacing: 12
    readonly property alias bodyView: bodyView

    readonly property real headerHeight: headerColumn.visibleChildren.length > 0 ? headerColumn.implicitHeight + spacing : 0
    readonly property real actionsHeight: actionsColumn.visibleChildren.length > 0 ? actionsColumn.implicitHeight + spacing : 0

    implicitWidth: Math.max(headerColumn.implicitWidth, bodyColumn.implicitWidth, actionsColumn.implicitWidth)
    implicitHeight: headerHeight + bodyColumn.implicitHeight + actionsHeight

    ColumnLayout {
        id: headerColumn
        objectName: "frameHeader"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        spacing: frame.spacing
    }

    Flickable {
        id: bodyView
        objectName: "frameBody"
        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: parent.bottom }
        anchors.topMargin: frame.headerHeight
        anchors.bottomMargin: frame.actionsHeight
        clip: true
        contentWidth: width
        contentHeight: bodyColumn.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentHeight > height + 0.5
        // Over the content while it moves or is hovered; the cut row at the bottom says there is more.
        ScrollBar.vertical: ScrollBar { policy: bodyView.interactive ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }

        ColumnLayout {
            id: bodyColumn
            width: bodyView.width
            spacing: frame.spacing
        }
    }

    ColumnLayout {
        id: actionsColumn
        objectName: "frameActions"
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        spacing: frame.spacing
    }
}
