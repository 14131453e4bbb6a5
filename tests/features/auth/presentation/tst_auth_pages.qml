import QtQuick
import QtTest
import Orvanel.Auth
import Orvanel.TestScope
import "../../../support/qml/row_layout.js" as Layout

Item {
    id: root
    width: 1280
    height: 720

    Component { id: loginComponent; LoginPage { anchors.fill: parent; scope: TestScope } }
    Component { id: onboardingComponent; RestaurantOnboardingPage { anchors.fill: parent; scope: TestScope } }
    Component { id: scannerComponent; JoinRestaurantQrScannerPage { anchors.fill: parent; scope: TestScope } }
    SignalSpy { id: scannerClosed; signalName: "closed" }

    TestCase {
        name: "AuthPages"

        // The layout check over these screens, wide and narrow.
        function test_layout_data() {
            const rows = []
            for (const width of [1280, 700])
                for (const [name, component] of [["login", loginComponent], ["onboarding", onboardingComponent],
                                                  ["scanner", scannerComponent]])
                    rows.push({ tag: name + " " + width, width: width, component: component })
            return rows
        }

        function test_layout(data) {
            compare(Layout.pageFaults(this, data.component, root, data.width).join("\n"), "")
        }
        when: windowShown

        function findText(item, text) {
            if (!item || item.visible === false)
                return null
            if ((item.text !== undefined && String(item.text) === text)
                    || (item.placeholderText !== undefined && String(item.placeholderText) === text))
                return item
            const children = item.children !== undefined ? item.children : []
            for (let i = 0; i < children.length; ++i) {
                const found = findText(children[i], text)
                if (found)
                    return found
            }
            if (item.contentItem !== undefined && item.contentItem !== null && item.contentItem.parent !== item)
                return findText(item.contentItem, text)
            return null
        }

        function test_loginPageShowsBothModes() {
            const page = createTemporaryObject(loginComponent, root)
            verify(page)
            verify(findText(page, "Connectez-vous avec votre mail."))
            verify(findText(page, "Mail"))
            verify(findText(page, "Se connecter"))
            verify(findText(page, "Mot de passe oublie"))
            compare(findText(page, "Nom complet"), null)
            compare(findChild(page, "brandLockup").status, Image.Ready)

            mouseClick(findChild(page, "modeButton"))
            tryVerify(() => findText(page, "Creer le compte") !== null, 20000)
            verify(findText(page, "Creez votre compte en remplissant toutes les informations du profil."))
            for (const label of ["Nom complet", "Username", "Telephone", "Poste / fonction", "J ai deja un compte"])
                verify(findText(page, label), label)
            compare(findText(page, "Mot de passe oublie"), null)
            // Access comes at once: the note says so rather than promising a wait.
            verify(findText(page, "L acces a l application est ouvert des la creation du compte. Un email de confirmation de l adresse est envoye quand le serveur envoie des mails."))
        }

        function test_onboardingPageOffersItsActions() {
            const page = createTemporaryObject(onboardingComponent, root)
            verify(page)
            verify(findText(page, "Aucun restaurant actif"))
            verify(findText(page, "Cree un restaurant ou demande a rejoindre un restaurant existant."))
            verify(findText(page, "Creer un restaurant"))
            verify(findText(page, "Saisir un code invitation"))
            verify(findText(page, "Selectionner un restaurant deja rattache"))
            verify(findText(page, "Scanner le QR invitation"))
        }

        function labelled(item, text) {
            if (!item)
                return false
            if (item.text !== undefined && String(item.text) === text && item.placeholderText === undefined
                    && item.visible && item.height > 0)
                return true
            const children = item.children !== undefined ? item.children : []
            for (let i = 0; i < children.length; ++i)
                if (labelled(children[i], text))
                    return true
            return item.contentItem !== undefined && item.contentItem !== null && item.contentItem.parent !== item
                    && labelled(item.contentItem, text)
        }

        // The prefilled fields still say what they hold.
        function test_createRestaurantFieldsKeepTheirNames() {
            const page = createTemporaryObject(onboardingComponent, root)
            let dialog = null
            for (const list of [page.data, page.contentData || []])
                for (let i = 0; i < list.length; ++i)
                    if (list[i].objectName === "createRestaurantDialog")
                        dialog = list[i]
            verify(dialog)
            dialog.open()
            tryVerify(() => dialog.opened)
            verify(findText(dialog.contentItem, "EUR"))
            verify(findText(dialog.contentItem, "Europe/Paris"))
            for (const name of ["Nom du restaurant", "Devise", "Timezone", "Adresse", "Telephone"])
                verify(labelled(dialog.contentItem, name), name)
            dialog.close()
        }

        // This machine has no camera: the real scanner reports it and the page says so.
        function test_scannerPageWithoutACameraShowsTheErrorView() {
            failOnWarning(/.*/)
            const page = createTemporaryObject(scannerComponent, root)
            verify(page)
            scannerClosed.clear()
            scannerClosed.target = page
            for (const text of ["Scanner invitation", "Scanne le QR affiche par l admin du restaurant.",
                                "Saisir le code a la main"])
                verify(findText(page, text), text)
            const frame = findChild(page, "aimingFrame")
            compare(frame.width, 260)
            compare(frame.height, 260)
            compare(frame.enabled, false)

            tryVerify(() => findText(page, "Camera indisponible : aucune camera sur cet appareil. Saisissez le code a la main.") !== null, 10000)
            verify(findChild(page, "cameraErrorView").visible)
            verify(!findChild(page, "cameraPreview").visible)
            tryVerify(() => !findChild(page, "startingIndicator").visible, 10000)

            mouseClick(findChild(page, "relaunchButton"))
            tryVerify(() => !findChild(page, "startingIndicator").visible, 10000)
            verify(findText(page, "Camera indisponible : aucune camera sur cet appareil. Saisissez le code a la main."))
            compare(scannerClosed.count, 0)

            mouseClick(findChild(page, "manualEntryButton"))
            compare(scannerClosed.count, 1)
            compare(scannerClosed.signalArguments[0][0], "")
        }

        function test_onboardingOpensTheScannerAndComesBackWithoutAResult() {
            failOnWarning(/.*/)
            const page = createTemporaryObject(onboardingComponent, root)
            const scanButton = findChild(page, "scanButton")
            mouseClick(scanButton)
            const popup = findChild(page, "scannerPopup")
            tryVerify(() => popup.opened, 5000)
            compare(scanButton.text, "Scan en cours...")
            verify(!findChild(page, "joinButton").enabled)
            tryVerify(() => findText(popup.contentItem, "Camera indisponible : aucune camera sur cet appareil. Saisissez le code a la main.") !== null, 10000)

            mouseClick(findChild(popup.contentItem, "backButton"))
            tryVerify(() => !popup.visible, 5000)
            compare(scanButton.text, "Scanner le QR invitation")
            verify(findChild(page, "joinButton").enabled)
        }

        function test_typingTheCodeInsteadOpensTheJoinDialogReadyForTheCode() {
            const page = createTemporaryObject(onboardingComponent, root)
            mouseClick(findChild(page, "scanButton"))
            const popup = findChild(page, "scannerPopup")
            tryVerify(() => popup.opened, 5000)
            mouseClick(findChild(popup.contentItem, "manualEntryButton"))
            tryVerify(() => !popup.visible, 5000)
            const dialog = findChild(page, "joinDialog")
            tryVerify(() => dialog.opened, 5000)
            const field = findChild(dialog.contentItem, "joinCodeField")
            tryVerify(() => field.activeFocus, 5000)
            for (const typed of "AB12")
                keyClick(typed)
            compare(field.text, "AB12")
            dialog.reject()
        }

        function test_theJoinDialogTakesTheKeyboardWhenItOpens() {
            const page = createTemporaryObject(onboardingComponent, root)
            mouseClick(findChild(page, "joinButton"))
            const dialog = findChild(page, "joinDialog")
            tryVerify(() => dialog.opened, 5000)
            tryVerify(() => findChild(dialog.contentItem, "joinCodeField").activeFocus, 5000)
            dialog.reject()
        }
    }
}
