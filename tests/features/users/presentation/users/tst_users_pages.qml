import QtQuick
import QtTest
import Orvanel.Users
import "../../../../support/qml/row_layout.js" as Rows

Item {
    id: root
    width: 1280
    height: 720

    Component { id: usersComponent; ConnectedUsersPage { anchors.fill: parent; scope: testScope } }
    Component {
        id: permissionsComponent
        UserPermissionsPage { anchors.fill: parent; scope: testScope; user: bobUser; adminUid: testAdminUid }
    }
    Component {
        id: ownPermissionsComponent
        UserPermissionsPage { anchors.fill: parent; scope: testScope; user: ownUser; adminUid: testAdminUid }
    }
    Component { id: usersModelComponent; ConnectedUsersPageModel { scope: testScope } }
    Component { id: qrDialogComponent; InviteQrDialog { } }

    TestCase {
        name: "UsersPages"

        // The layout check over these screens, wide and narrow.
        function test_layout_data() {
            const rows = []
            for (const width of [1280, 700])
                for (const [name, component] of [["users", usersComponent], ["permissions", permissionsComponent]])
                    rows.push({ tag: name + " " + width, width: width, component: component })
            return rows
        }

        function test_layout(data) {
            compare(Rows.pageFaults(this, data.component, root, data.width).join("\n"), "")
        }
        when: windowShown

        function findText(item, text) {
            if (!item || item.visible === false)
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
            for (const part of ["header", "footer", "contentItem"]) {
                if (item[part] !== undefined && item[part] !== null && item[part].parent !== item) {
                    const inPart = findText(item[part], text)
                    if (inPart)
                        return inPart
                }
            }
            return null
        }

        function expectTexts(rootItem, texts) {
            for (const text of texts)
                tryVerify(() => findText(rootItem, text) !== null, 20000, text)
        }

        function findObject(item, name) {
            if (!item)
                return null
            if (item.objectName === name)
                return item
            const children = item.children !== undefined ? item.children : []
            for (let i = 0; i < children.length; ++i) {
                const found = findObject(children[i], name)
                if (found)
                    return found
            }
            if (item.contentItem !== undefined && item.contentItem !== null && item.contentItem.parent !== item)
                return findObject(item.contentItem, name)
            return null
        }

        function test_connectedUsersPage() {
            const page = createTemporaryObject(usersComponent, root)
            expectTexts(page, ["Utilisateurs connectes", "Roles et ajout utilisateur",
                               "Owner = proprietaire. Admin = gestion. Manager = supervision. Staff = service.",
                               "Faire rejoindre un utilisateur present", "Generer QR",
                               "Demandes a valider (1)", "Leo", "Refuser", "Choisir role",
                               "QR actifs (1)", "QR Crêperie Été", "Code: ZLT-AB12CD34 - expire dans 15 minutes",
                               "Annuler", "Tous les utilisateurs connectes",
                               "4 compte(s) liste(s) - 3 actif(s), 1 inactif(s)",
                               "Comptes actifs (3)", "Ana", "Bob", "Chloé", "Comptes inactifs (1)", "Zoé", "Inactif"])
            // The account rows of both lists, one below the other.
            tryVerify(() => Rows.findAll(page, "userRow").length === 4, 5000, "four account rows")
            let fault = Rows.layoutFault(Rows.findAll(page, "userRow"), root)
            for (let i = 0; i < 50 && fault !== ""; ++i) {
                wait(100)
                fault = Rows.layoutFault(Rows.findAll(page, "userRow"), root)
            }
            compare(fault, "", "account rows")
            verify(findText(page, "Aucun utilisateur rattache") === null)
            verify(findText(page, "Cette page est reservee aux admins.") === null)
        }

        function test_permissionsPage() {
            const page = createTemporaryObject(permissionsComponent, root)
            expectTexts(page, ["Permissions utilisateur", "Utilisateur", "Informations generales du compte selectionne.",
                               "Nom affiche", "Bob", "Email", "Non renseigne", "Username", "Telephone",
                               "Role et permissions", "Choisissez le niveau d acces et l etat du compte.", "Role",
                               "Staff", "Compte actif", "L utilisateur peut acceder a l application.",
                               "Enregistrer le role"])
            verify(findText(page, "Vous ne pouvez pas modifier votre propre role ni desactiver votre propre compte depuis cette page.") === null)

            const own = createTemporaryObject(ownPermissionsComponent, root)
            expectTexts(own, ["Vous ne pouvez pas modifier votre propre role ni desactiver votre propre compte depuis cette page."])
            verify(!findText(own, "Enregistrer le role").enabled)
        }

        function test_qrDialog() {
            const usersModel = createTemporaryObject(usersModelComponent, root)
            tryVerify(() => usersModel.invitations.invites.rowCount() === 1, 20000)
            usersModel.inviteQr.show("ZLT-AB12CD34")
            verify(usersModel.inviteQr.dialog !== null)
            const dialog = createTemporaryObject(qrDialogComponent, root, { dialogModel: usersModel.inviteQr.dialog })
            dialog.open()
            tryVerify(() => dialog.opened, 20000)
            expectTexts(dialog, ["QR invitation", "Crêperie Été", "A scanner uniquement par la personne presente.",
                                 "ZLT-AB12CD34", "Copier code", "Fermer"])
            const code = findObject(dialog.contentItem, "inviteQrCode")
            verify(code !== null)
            compare(code.width, 220)
            compare(code.height, 220)
            verify(code.modules >= 21)
            compare(code.errorText, "")
            compare(code.Accessible.name, "QR code invitation restaurant")
            verify(dialog.width <= 320)
        }
    }
}
