import QtQuick
import QtQuick.Controls
import QtTest
import Orvanel.GeneralSettings

Item {
    width: 1000
    height: 1600

    Component {
        id: versionPageComponent
        AppVersionPage { anchors.fill: parent }
    }
    Component {
        id: requiredPageComponent
        AppUpdateRequiredPage { anchors.fill: parent }
    }

    Component {
        id: notesPageComponent
        ManualNotesDictionaryPage { anchors.fill: parent }
    }

    Component {
        id: reportsPageComponent
        PointOfSaleReportsPage { anchors.fill: parent }
    }

    TestCase {
        name: "VersionPages"
        when: windowShown

        function textsOf(item, found) {
            if (item.text !== undefined && item.visible)
                found.push(String(item.text))
            const children = item.children || []
            for (let i = 0; i < children.length; ++i)
                textsOf(children[i], found)
            return found
        }

        function test_versionPageShowsEveryCardAndOpensTheLink() {
            const page = createTemporaryObject(versionPageComponent, parent, { scope: withLinkScope })
            verify(page)
            tryVerify(() => textsOf(page, []).indexOf("Version actuelle : 1.0.6+43") >= 0)
            const texts = textsOf(page, [])
            for (const expected of ["Mise a jour requise", "Version cible : 1.0.7+44", "Paiements plus rapides.",
                                    "Impossible de telecharger l'APK cible.", "1 appareil(s) inactif(s) masques",
                                    "En retard", "A jour", "Version embarquee actuelle : 1.0.6+43"])
                verify(texts.indexOf(expected) >= 0, expected)
            const button = findChild(page, "openCloudLinkButton")
            verify(button.visible)
            const before = setup.openedLinks()
            mouseClick(button)
            compare(setup.openedLinks(), before + 1)
        }

        function test_updateRequiredPageWithoutLinkShowsTheAdministratorNote() {
            const page = createTemporaryObject(requiredPageComponent, parent, { scope: withoutLinkScope })
            verify(page)
            tryVerify(() => findChild(page, "noLinkNote").visible)
            verify(!findChild(page, "openCloudLinkButton").visible)
            compare(findChild(page, "noLinkNote").text,
                    "Aucun chemin de mise a jour n'est configure pour cet appareil. Contactez un administrateur.")
        }

        function test_notesPageListsTheNotesAndValidatesTheEditor() {
            const page = createTemporaryObject(notesPageComponent, parent, { scope: managerNotesScope })
            tryVerify(() => textsOf(page, []).indexOf("Sans glacons") >= 0)
            findChild(page, "addNoteTile").clicked()
            const editor = findChild(page, "noteEditor")
            tryVerify(() => editor.opened)
            compare(editor.title, "Ajouter une note")
            findChild(page, "noteField").text = "   "
            findChild(page, "saveNoteButton").clicked()
            compare(findChild(page, "noteError").text, "Entrez une note.")
            verify(editor.visible)
            findChild(page, "noteField").text = " Sauce piquante "
            findChild(page, "saveNoteButton").clicked()
            tryVerify(() => textsOf(page, []).indexOf("Sauce piquante") >= 0)
        }

        function test_reportsPageShowsTheVerdictAndChecksAgain() {
            const page = createTemporaryObject(reportsPageComponent, parent, { scope: reportsScope })
            tryVerify(() => findChild(page, "guardVerdict").visible)
            const texts = textsOf(page, [])
            for (const expected of ["1 table(s) ouvertes.", "Finalisation bloquee", "Ouvertes: 1", "Lignes attente: 0",
                                    "1 table(s) encore ouverte(s). Cloturez-les avant de finaliser."])
                verify(texts.indexOf(expected) >= 0, expected)
            findChild(page, "recheckButton").clicked()
            tryVerify(() => findChild(page, "guardVerdict").visible)
        }

        function test_notesPageRefusesStaff() {
            const page = createTemporaryObject(notesPageComponent, parent, { scope: staffNotesScope })
            tryVerify(() => textsOf(page, []).indexOf("Cette page est reservee aux administrateurs et managers.") >= 0)
            verify(textsOf(page, []).indexOf("Ajouter une note") < 0)
        }

        function test_updateRequiredPageOffersTheLink() {
            const page = createTemporaryObject(requiredPageComponent, parent, { scope: withLinkScope })
            tryVerify(() => findChild(page, "openCloudLinkButton").visible)
            verify(!findChild(page, "noLinkNote").visible)
            const texts = textsOf(page, [])
            verify(texts.indexOf("Version cible : 1.0.7+44") >= 0)
            verify(texts.indexOf("Mise a jour requise") >= 0)
        }
    }
}
