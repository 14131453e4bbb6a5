import QtQuick
import Orvanel.Gates

// Shows its content only while this device holds the account's lease; a status page otherwise.
// The content is not kept behind the status page: it is built anew each time the lease comes
// back (the router keeps its place, pages pushed on top are gone, the wrappers inside start
// over) and destroyed meanwhile, so the screen is no longer kept awake.
Item {
    id: leaseGate

    property var scope
    default property Component content
    readonly property alias contentItem: leaseContent.item

    DeviceLeaseGateModel {
        id: leaseModel
        scope: leaseGate.scope
    }

    Loader {
        id: leaseContent
        anchors.fill: parent
        active: leaseModel.page === DeviceLeaseGateModel.Content
        sourceComponent: leaseGate.content
    }

    DeviceSessionStatusPage {
        anchors.fill: parent
        visible: leaseModel.page !== DeviceLeaseGateModel.Content
        icon: leaseModel.page === DeviceLeaseGateModel.Blocked ? "\u2300"
            : leaseModel.page === DeviceLeaseGateModel.Unavailable ? "\u2601" : "\u26BF"
        title: leaseModel.status.title
        message: leaseModel.status.message
        details: leaseModel.status.details
        busy: leaseModel.page === DeviceLeaseGateModel.Checking
        primaryLabel: leaseModel.status.primaryLabel
        secondaryLabel: leaseModel.status.secondaryLabel
        onPrimaryClicked: leaseModel.status.retry()
        onSecondaryClicked: leaseModel.status.signOut()
    }
}
