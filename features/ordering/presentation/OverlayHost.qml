import QtQuick
import QtQuick.Controls
import Orvanel.Ordering

// Shows the dialog or sheet that a view model's flow is waiting on.
Item {
    id: overlayHost

    property var channel
    readonly property var request: channel ? channel.current : null
    // The sheet or dialog of each kind a flow may wait on.
    readonly property var components: {
        const byKind = {}
        byKind[OrderKinds.ManualQuantity] = manualQuantityComponent
        byKind[OrderKinds.RandomPrice] = randomPriceComponent
        byKind[OrderKinds.MandatorySupplement] = choiceComponent
        byKind[OrderKinds.ApplySupplementCount] = applyCountComponent
        byKind[OrderKinds.ConfirmExit] = confirmComponent
        byKind[OrderKinds.YesNo] = yesNoComponent
        byKind[OrderKinds.ScheduledPrintChange] = continueComponent
        byKind[OrderKinds.ProductionSchedule] = choiceComponent
        byKind[OrderKinds.SelectTable] = choiceComponent
        byKind[OrderKinds.Covers] = coversComponent
        byKind[OrderKinds.TextInput] = textComponent
        byKind[OrderKinds.LineQuickActions] = choiceComponent
        byKind[OrderKinds.ConfirmDecrease] = confirmDecreaseComponent
        byKind[OrderKinds.LineActions] = choiceComponent
        byKind[OrderKinds.QuickNote] = quickNoteComponent
        byKind[OrderKinds.ManualNote] = manualNoteComponent
        byKind[OrderKinds.ApplyNoteCount] = applyCountComponent
        byKind[OrderKinds.ManageSupplements] = supplementsComponent
        byKind[OrderKinds.CreateCorrection] = correctionComponent
        byKind[OrderKinds.Ingredients] = ingredientsComponent
        return byKind
    }

    Loader {
        id: overlayLoader
        active: overlayHost.request !== null
        sourceComponent: overlayHost.request ? overlayHost.components[overlayHost.request.kind] : null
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
        ConfirmDialog { rejectText: "Annuler"; acceptText: "Ajouter" }
    }
}
