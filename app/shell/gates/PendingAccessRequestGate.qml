import QtQuick
import Orvanel.Gates
import Orvanel.Users

// Shows its content unchanged and opens the review of each new access request for administrators.
Item {
    id: requestGate

    property var scope
    default property alias content: requestContent.data

    PendingAccessRequestGateModel {
        id: requestModel
        scope: requestGate.scope
        onReviewChanged: review !== null ? reviewDialog.open() : reviewDialog.close()
    }

    Item {
        id: requestContent
        anchors.fill: parent
    }

    AccessRequestReviewDialog {
        id: reviewDialog
        review: requestModel.review
        onClosed: requestModel.reviewClosed()
    }
}
