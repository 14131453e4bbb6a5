import QtQuick
import QtQuick.Controls
import Orvanel.Customers

// Put once over the application's content: the draft dialog and the export sheet of a quote
// created from an order. customerForm: the account form dialog used by "Nouveau".
Item {
    id: host
    property QtObject scope
    property Component customerForm
    anchors.fill: parent

    QuoteCreationHostModel {
        id: hostModel
        scope: host.scope
        onDraftDialogRequested: dialog => draftComponent.createObject(host, { model: dialog }).open()
        onExportSheetRequested: sheet => exportComponent.createObject(host, { model: sheet }).open()
    }

    Component {
        id: draftComponent
        QuoteDraftDialog {
            objectName: "quoteDraftDialog"
            customerForm: host.customerForm
            onClosed: destroy()
        }
    }
    Component {
        id: exportComponent
        QuoteExportSheet {
            objectName: "quoteExportSheet"
            onClosed: destroy()
        }
    }
}
