import QtQuick
import QtTest
import Orvanel.Account
import "../../../../support/qml/row_layout.js" as Rows

Item {
    id: root
    width: 1280
    height: 720

    Component { id: signedInComponent; MyAccountPage { anchors.fill: parent; scope: signedInScope } }
    Component { id: nobodyComponent; MyAccountPage { anchors.fill: parent; scope: nobodyScope } }

    TestCase {
        name: "MyAccountPage"
        when: windowShown

        function findText(item, text) {
            if (!item)
                return null
            if (item.text !== undefined && String(item.text) === text && item.visible)
                return item
            if (item.title !== undefined && String(item.title) === text)
                return item
            const children = item.children !== undefined ? item.children : []
            for (let i = 0; i < children.length; ++i) {
                const found = findText(children[i], text)
                if (found)
                    return found
            }
            if (item.header !== undefined && item.header !== null && item.header.parent !== item) {
                const inHeader = findText(item.header, text)
                if (inHeader)
                    return inHeader
            }
            if (item.contentItem !== undefined && item.contentItem !== null && item.contentItem.parent !== item)
                return findText(item.contentItem, text)
            return null
        }

        function expectTexts(page, texts) {
            for (const text of texts)
                tryVerify(() => findText(page, text) !== null, 20000, text)
        }

        function test_accountOfTheSignedInUser() {
            const page = createTemporaryObject(signedInComponent, root)
            expectTexts(page, ["Mon compte", "Identité", "Informations du compte actuellement connecté.", "Email",
                               "Non renseigné", "Rôle", "manager", "Méthode de connexion", "Google", "Profil",
                               "Informations personnelles staff utilisées dans l’application.", "Nom affiché",
                               "Lea Martin", "Username", "lea.m", "Téléphone", "0600000000", "Poste / fonction",
                               "Serveuse", "Sécurité", "Actions de sécurité du compte.",
                               "Envoyer un mail de réinitialisation", "Permet de changer le mot de passe par email.",
                               "Se déconnecter", "Fermer la session sur cet appareil.", "Enregistrer"])
        }

        function test_nobodySignedIn() {
            const page = createTemporaryObject(nobodyComponent, root)
            expectTexts(page, ["Mon compte", "Aucun utilisateur connecté."])
            verify(findText(page, "Identité") === null || !findText(page, "Identité").visible)
        }

        function test_layout_data() {
            const rows = []
            for (const width of [1280, 700])
                for (const [name, component, shows] of [["signedIn", signedInComponent, "Identité"],
                                                        ["nobody", nobodyComponent, "Aucun utilisateur connecté."]])
                    rows.push({ tag: name + " " + width, width: width, component: component, shows: shows })
            return rows
        }

        function test_layout(data) {
            const faults = Rows.pageFaults(this, data.component, root, data.width, page => findText(page, data.shows) !== null)
            compare(faults.join("\n"), "")
        }
    }
}
