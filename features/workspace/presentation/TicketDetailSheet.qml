import QtQuick
import QtQuick.Controls
import Orvanel.Workspace

// The detail of a session in a sheet: it shows the session as it was when opened; only the
// preview mode changes while it is open, and the page's mode follows it.
Popup {
    id: detailSheet

    required property var pageModel
    property string sessionId
    property int previewMode: 2
    property var detail: ({})

    function show(id) {
        sessionId = id
        previewMode = pageModel.detail.previewMode
        detail = pageModel.detail.detailFor(id, previewMode)
        open()
    }

    modal: true
    parent: Overlay.overlay
    width: parent ? parent.width - 24 : 400
    height: parent ? (parent.height - 24) * 0.9 : 600
    x: 12
    y: parent ? parent.height - height - 12 : 0
    padding: 0
    background: Item {}

    TicketDetailPanel {
        objectName: "detailSheetPanel"
        anchors.fill: parent
        pageModel: detailSheet.pageModel
        detail: detailSheet.detail
        compact: detailSheet.pageModel.compact
        onPreviewModeChosen: mode => {
            detailSheet.previewMode = mode
            detailSheet.pageModel.detail.setPreviewMode(mode)
            const fresh = detailSheet.pageModel.detail.detailFor(detailSheet.sessionId, mode)
            const kept = Object.assign({}, detailSheet.detail)
            kept.previewMode = fresh.previewMode
            kept.previewTitle = fresh.previewTitle
            kept.previewLines = fresh.previewLines
            const controls = kept.controls.slice()
            controls[0] = fresh.controls[0]
            kept.controls = controls
            detailSheet.detail = kept
        }
        onRelatedChosen: id => {
            detailSheet.close()
            detailSheet.pageModel.detail.select(id)
        }
        onLeaving: detailSheet.close()
    }
}
