import QtQuick
import Orvanel.Gates

// The routed content wrapped once, outermost first, in the device lease gate, the pending
// access request gate and the lifecycle bootstrap; all three are built again, with the
// content, each time the lease gate lets the device in again.
Item {
    id: contentGates

    property var scope
    property string restaurantId
    property string userId
    default property Component content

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

                Loader {
                    anchors.fill: parent
                    sourceComponent: contentGates.content
                }
            }
        }
    }
}
