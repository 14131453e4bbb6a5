import QtQuick
import QtTest
import Orvanel.Auth
import Orvanel.TestScope

Item {
    id: root
    width: 1280
    height: 720

    Component { id: loginComponent; LoginPage { anchors.fill: parent; scope: TestScope } }
    Component { id: onboardingComponent; RestaurantOnboardingPage { anchors.fill: parent; scope: TestScope } }

    TestCase {
        name: "AuthPages"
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
        }

        function test_onboardingPageOffersItsActions() {
            const page = createTemporaryObject(onboardingComponent, root)
            verify(page)
            verify(findText(page, "Aucun restaurant actif"))
            verify(findText(page, "Cree un restaurant ou demande a rejoindre un restaurant existant."))
            verify(findText(page, "Creer un restaurant"))
            verify(findText(page, "Saisir un code invitation"))
            verify(findText(page, "Selectionner un restaurant deja rattache"))
            compare(findText(page, "Scanner le QR invitation"), null)
        }
    }
}
