import QtQuick
import Orvanel.Gates

// Shows its content only while this device holds the account's lease; a status page otherwise.
Item {
    id: leaseGate

    property var scope
    default property alias content: leaseContent.data

    DeviceLeaseGateModel {
        id: leaseModel
        scope: leaseGate.scope
    }

    Item {
        id: leaseContent
        anchors.fill: parent
        visible: leaseModel.page === DeviceLeaseGateModel.Content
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
