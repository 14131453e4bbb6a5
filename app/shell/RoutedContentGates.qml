import QtQuick
import Orvanel.Gates

// The routed content wrapped once, outermost first, in the device lease gate, the pending
// access request gate and the lifecycle bootstrap.
Item {
    id: contentGates

    property var scope
    property string restaurantId
    property string userId
    default property alias content: contentHolder.data

    DeviceLeaseGate {
        anchors.fill: parent
        scope: contentGates.scope

        PendingAccessRequestGate {
            anchors.fill: parent
            scope: contentGates.scope

            LifecycleBootstrap {
                anchors.fill: parent
                scope: contentGates.scope
                restaurantId: contentGates.restaurantId
                userId: contentGates.userId

                Item {
                    id: contentHolder
                    anchors.fill: parent
                }
            }
        }
    }
}
