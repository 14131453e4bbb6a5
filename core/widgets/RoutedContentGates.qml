import QtQuick

// Where the routed content is wrapped, outermost first, in the device lease gate, the
// pending access request gate and the lifecycle bootstrap. Until their module is linked,
// the content passes straight through.
Item {
    id: contentGates

    property var scope
    property string restaurantId
    property string userId
    default property alias content: contentHolder.data

    Item {
        id: contentHolder
        anchors.fill: parent
    }
}
