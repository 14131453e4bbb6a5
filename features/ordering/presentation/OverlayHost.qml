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
        "confirmExit": confirmComponent,
        "yesNo": yesNoComponent,
        "scheduledPrintChange": continueComponent,
        "productionSchedule": choiceComponent,
        "selectTable": choiceComponent,
        "covers": coversComponent,
        "textInput": textComponent,
        "lineQuickActions": choiceComponent,
        "confirmDecrease": confirmDecreaseComponent,
        "lineActions": choiceComponent,
        "quickNote": quickNoteComponent,
        "manualNote": manualNoteComponent,
        "applyNoteCount": applyCountComponent,
        "manageSupplements": supplementsComponent,
        "createCorrection": correctionComponent,
        "ingredients": ingredientsComponent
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
    Component { id: coversComponent; CoversSheet { } }
    Component { id: textComponent; TextInputDialog { } }
    Component { id: yesNoComponent; ConfirmDialog { rejectText: "Non"; acceptText: "Oui" } }
    Component { id: quickNoteComponent; QuickNoteSheet { } }
    Component { id: supplementsComponent; ManageSupplementsSheet { } }
    Component { id: ingredientsComponent; IngredientsSheet { } }
    Component { id: correctionComponent; ConfirmDialog { rejectText: "Annuler"; acceptText: "Creer correction" } }
    Component { id: manualNoteComponent; ManualNoteDialog { } }
    Component { id: confirmDecreaseComponent; ConfirmDialog { rejectText: "Annuler"; acceptText: "Confirmer" } }
    Component { id: continueComponent; ConfirmDialog { rejectText: "Annuler"; acceptText: "Continuer" } }
    Component {
        id: confirmComponent
        ConfirmDialog { rejectText: "Annuler"; acceptText: "Ajouter"; rejectValue: "stay"; acceptValue: "add" }
    }
}
