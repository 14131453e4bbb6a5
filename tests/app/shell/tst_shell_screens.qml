import QtQuick
import QtQuick.Controls
import QtTest
import Orvanel.Shell
import Orvanel.GeneralSettings
import Orvanel.TestScope
import "../../support/qml/row_layout.js" as Rows

Item {
    id: root
    width: 1280
    height: 720

    Component { id: appComponent; OrvanelApp { anchors.fill: parent; scope: TestScope } }
    Component { id: unauthorizedComponent; UnauthorizedAccountPage { anchors.fill: parent; scope: TestScope } }
    Component { id: errorComponent; SessionErrorView { anchors.fill: parent } }
    Component { id: signOutErrorComponent; SessionErrorView { anchors.fill: parent; offersSignOut: true; errorText: "Erreur de connexion au serveur : [x/unavailable] y" } }
    Component { id: routedComponent; RoutedApplication { anchors.fill: parent; scope: TestScope; restaurantId: "r1"; userId: "u-1" } }
    Component { id: scaffoldComponent; AppScaffold { anchors.fill: parent; scope: TestScope } }
    Component { id: settingsComponent; SettingsPage { anchors.fill: parent; scope: TestScope } }

    TestCase {
        name: "ShellScreens"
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

        function test_signedOutSessionShowsTheLoginPage() {
            const app = createTemporaryObject(appComponent, root)
            verify(app)
            tryVerify(() => findText(app, "Se connecter") !== null, 20000)
            verify(findText(app, "Connectez-vous avec votre mail."))
        }

        // Away from the server the banner takes its own room: the screen starts below it.
        function test_offlineBannerTakesItsOwnRoom_data() {
            return [{ tag: "1280", width: 1280 }, { tag: "700", width: 700 }]
        }

        function test_offlineBannerTakesItsOwnRoom(data) {
            root.width = data.width
            const app = createTemporaryObject(appComponent, root)
            tryVerify(() => findText(app, "Se connecter") !== null, 20000)
            serverReach.setReached(false)
            const banner = findChild(app, "serverOutOfReach")
            tryVerify(() => banner.visible, 20000)
            const text = findChild(banner, "serverOutOfReachText")
            verify(String(text.text).startsWith("Hors ligne : le serveur est injoignable. Consultation et impression des notes possibles"))
            verify(text.y + text.height <= banner.height, "the whole text shows")
            const page = findChild(app, "loginPage")
            const pageTop = page.mapToItem(app, 0, 0).y
            verify(pageTop >= banner.mapToItem(app, 0, banner.height).y, "page at " + pageTop + ", banner to " + banner.height)
            compare(page.mapToItem(app, 0, page.height).y, app.height)
            serverReach.setReached(true)
            tryVerify(() => !banner.visible, 5000)
            compare(page.mapToItem(app, 0, 0).y, 0)
            root.width = 1280
        }

        function test_rootViewOpensThePaymentSheetAskedForByTheEntry() {
            const app = createTemporaryObject(appComponent, root)
            verify(findChild(app, "paymentFlowHost"))
            paymentEntry.showPaymentFlowSheet("no-such-table")
            tryVerify(() => findText(app.Overlay.overlay, "Commande introuvable.") !== null, 20000)
        }

        function test_unauthorizedPageShowsItsChecks() {
            const page = createTemporaryObject(unauthorizedComponent, root)
            verify(page)
            verify(findText(page, "Compte non autorise"))
            verify(findText(page, "Verifications utiles"))
            verify(findText(page, "Aucun profil utilisateur n a ete trouve pour cette session."))
            verify(findText(page, "Restaurant actif attendu : Aucun"))
            verify(findText(page, "Email connecte : lea@example.fr"))
            verify(findText(page, "UID connecte : u-1"))
            verify(findText(page, "Compte actif : Oui"))
            verify(findText(page, "Se deconnecter"))
        }

        function test_sessionErrorOffersSignOutOnlyWhenAsked() {
            const view = createTemporaryObject(errorComponent, root, { errorText: "Erreur de connexion au serveur : [x/unavailable] y" })
            verify(findText(view, "Erreur de connexion au serveur : [x/unavailable] y"))
            compare(findText(view, "Se deconnecter et relancer"), null)
            view.offersSignOut = true
            verify(findText(view, "Se deconnecter et relancer"))
        }

        function test_routedApplicationNestsTheShellInsideTheGates() {
            const routed = createTemporaryObject(routedComponent, root)
            verify(routed)
            // Behind a status page of the lease gate nothing of the routed content is built.
            tryVerify(() => findChild(routed, "appRootNavigator") !== null
                      || findText(routed, "Verification impossible") !== null, 20000)
            const navigator = findChild(routed, "appRootNavigator")
            if (navigator)
                verify(findChild(navigator, "appTabBar"))
            else
                compare(findChild(routed, "appTabBar"), null)
        }

        function test_scaffoldShowsTheTabsAndThePendingDot() {
            const scaffold = createTemporaryObject(scaffoldComponent, root)
            verify(scaffold)
            for (const label of ["Reserv.", "Salle", "Emporter", "Livrer", "Regl."])
                verify(findText(scaffold, label), label)
            tryVerify(() => findChild(scaffold, "agendaDayLabel") !== null, 20000)
            const tab = findChild(scaffold, "tab1")
            mouseClick(tab)
            tryVerify(() => findText(scaffold, "Salle") !== null && findChild(scaffold, "agendaDayLabel") === null, 20000)
            const dot = findChild(scaffold, "pendingDot")
            verify(dot && dot.visible)
            mouseClick(findChild(scaffold, "tab0"))
        }

        function test_settingsTabOffersStaffAccountsOnlyToThoseWhoManageUsers() {
            const page = createTemporaryObject(settingsComponent, root)
            verify(page)
            verify(findText(page, "Point de vente"))
            verify(findText(page, "Mon compte"))
            // The test account has no profile, so no right to manage users nor the restricted pages.
            compare(findText(page, "Utilisateurs connectes"), null)
            verify(findText(page, "Acces reserve aux administrateurs et managers."))
        }

        function test_layout_data() {
            const screens = [
                { name: "unauthorized", component: unauthorizedComponent, shows: "Verifications utiles" },
                { name: "sessionError", component: signOutErrorComponent, shows: "Se deconnecter et relancer" },
            ]
            const rows = []
            for (const width of [1280, 700])
                for (const screen of screens)
                    rows.push(Object.assign({ tag: screen.name + " " + width, width: width }, screen))
            return rows
        }

        function test_layout(data) {
            const faults = Rows.pageFaults(this, data.component, root, data.width, page => findText(page, data.shows) !== null)
            compare(faults.join("\n"), "")
        }
    }
}
