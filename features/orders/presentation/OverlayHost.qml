import QtQuick
import QtQuick.Controls

// Shows the dialog or sheet that a view model's flow is waiting on.
Item {
    id: overlayHost

    property var channel
    readonly property var request: channel ? channel.current : null
    // Kinds beyond the picker's, given by the page that hosts this.
    property var extraComponents: ({})

    readonly property var components: ({
        "manualQuantity": manualQuantityComponent,
        "randomPrice": randomPriceComponent,
        "mandatorySupplement": choiceComponent,
        "applySupplementCount": applyCountComponent,
        "confirmExit": confirmComponent
    })

    Loader {
        id: overlayLoader
        active: overlayHost.request !== null
        sourceComponent: overlayHost.request
                         ? (overlayHost.extraComponents[overlayHost.request.kind] || overlayHost.components[overlayHost.request.kind])
                         : null
        onLoaded: {
            item.request = overlayHost.request
            item.open()
        }
    }

    Component { id: manualQuantityComponent; ManualQuantityDialog { } }
    Component { id: randomPriceComponent; RandomPriceDialog { } }
    Component { id: choiceComponent; ChoiceSheet { } }
    Component { id: applyCountComponent; ApplyCountSheet { } }
    Component {
        id: confirmComponent
        ConfirmDialog { rejectText: "Annuler"; acceptText: "Ajouter"; rejectValue: "stay"; acceptValue: "add" }
    }
}
