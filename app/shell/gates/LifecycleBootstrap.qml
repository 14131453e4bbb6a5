import QtQuick
import QtQuick.Window
import Orvanel.Gates

// Shows its content unchanged; keeps the screen awake and starts the background services.
Item {
    id: bootstrap

    property var scope
    property string restaurantId
    property string userId
    default property alias content: bootstrapContent.data

    LifecycleBootstrapModel {
        id: bootstrapModel
        scope: bootstrap.scope
        restaurantId: bootstrap.restaurantId
        userId: bootstrap.userId
    }

    Item {
        id: bootstrapContent
        anchors.fill: parent
    }

    Connections {
        target: bootstrap.Window.window
        function onFrameSwapped() { bootstrapModel.firstFrameShown() }
    }
}
