import QtQuick
import QtQuick.Controls
import QtTest
import Orvanel.Startup
import "../support/qml/row_layout.js" as Rows

TestCase {
    id: screensTest

    name: "StartupScreens"
    when: windowShown
    width: 1280
    height: 720

    Component {
        id: loadingPage
        StartupLoadingPage {
            anchors.fill: parent
        }
    }

    Component {
        id: errorPage
        StartupErrorPage {
            anchors.fill: parent
            errorText: "Echec au demarrage (Base de donnees): base introuvable"
        }
    }

    Component {
        id: standardDialog
        Dialog { standardButtons: Dialog.Cancel | Dialog.Save | Dialog.Ok }
    }

    // Qt's own dialog buttons: French, not "Cancel" (shown "CANCEL" by the Material style).
    function test_dialog_standard_buttons_read_in_french() {
        const dialog = createTemporaryObject(standardDialog, screensTest)
        verify(dialog)
        compare(dialog.standardButton(Dialog.Cancel).text, "Annuler")
        compare(dialog.standardButton(Dialog.Save).text, "Enregistrer")
        compare(dialog.standardButton(Dialog.Ok).text, "OK")
    }

    function test_loading_screen_shows_a_spinner_above_its_text() {
        const page = createTemporaryObject(loadingPage, screensTest)
        verify(page)
        const spinner = findChild(page, "startupSpinner")
        const text = findChild(page, "startupLoadingText")
        verify(spinner.running)
        compare(text.text, "Demarrage de Zelto Restaurants...")
        compare(text.y - (spinner.y + spinner.height), 20)
    }

    function test_error_screen_shows_the_error_as_selectable_text() {
        const page = createTemporaryObject(errorPage, screensTest)
        verify(page)
        compare(findChild(page, "startupErrorTitle").text, "Zelto Restaurants ne peut pas demarrer")
        compare(findChild(page, "startupErrorExplanation").text,
                "Le navigateur a rencontre une erreur pendant l initialisation. Cette page remplace l ecran blanc pour faciliter le diagnostic.")
        const details = findChild(page, "startupErrorDetails")
        compare(details.text, page.errorText)
        verify(details.readOnly)
        details.selectAll()
        compare(details.selectedText, page.errorText)
    }

    function test_layout_data() {
        const rows = []
        for (const width of [1280, 700])
            for (const screen of [{ name: "loading", component: loadingPage, shows: "startupLoadingText" },
                                  { name: "error", component: errorPage, shows: "startupErrorDetails" }])
                rows.push({ tag: screen.name + " " + width, width: width, component: screen.component, shows: screen.shows })
        return rows
    }

    function test_layout(data) {
        const faults = Rows.pageFaults(this, data.component, screensTest, data.width,
                                       page => findChild(page, data.shows) !== null)
        compare(faults.join("\n"), "")
    }
}
