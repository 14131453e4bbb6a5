import QtQuick
import QtQuick.Controls
import QtTest
import Orvanel.Kit
import Orvanel.TestScope

Item {
    id: root
    width: 800
    height: 600

    Component {
        id: sectionComponent
        SectionCard {
            width: 400
            title: "Imprimantes"
            subtitle: "Roles et adresses"
            Label { text: "Contenu de la carte" }
        }
    }
    Component {
        id: expandableComponent
        ExpandableSectionCard {
            width: 400
            title: "Horaires"
            subtitle: "Service du midi"
            Label { objectName: "expandableBody"; text: "Corps" }
        }
    }
    Component {
        id: deniedComponent
        AccessDeniedView {
            anchors.fill: parent
            message: "Cette page est reservee aux administrateurs et managers."
        }
    }
    Component {
        id: hostComponent
        SnackBarHost { messenger: PageKit.messenger(TestScope) }
    }

    TestCase {
        name: "PageKit"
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

        function test_sectionCardShowsTitleSubtitleAndChildren() {
            const card = createTemporaryObject(sectionComponent, root)
            verify(findText(card, "Imprimantes"))
            verify(findText(card, "Roles et adresses"))
            verify(findText(card, "Contenu de la carte"))
        }

        function test_expandableCardOpensOnTapAndTurnsItsChevron() {
            const card = createTemporaryObject(expandableComponent, root)
            verify(findText(card, "Horaires"))
            compare(card.expanded, false)
            compare(findChild(card, "chevron").rotation, 0)
            compare(findText(card, "Corps"), null)
            mouseClick(findChild(card, "expandableHeader"))
            compare(card.expanded, true)
            tryCompare(findChild(card, "chevron"), "rotation", 180, 20000)
            verify(findText(card, "Corps"))
        }

        function test_accessDeniedViewShowsItsTitleAndMessage() {
            const view = createTemporaryObject(deniedComponent, root)
            verify(findText(view, "Accès limité"))
            verify(findText(view, "Cette page est reservee aux administrateurs et managers."))
        }

        function test_snackBarShowsTheMessengersMessage() {
            const host = createTemporaryObject(hostComponent, root)
            verify(!findChild(host, "snackBar").visible)
            host.messenger.show("Reglage enregistre.")
            verify(findChild(host, "snackBar").visible)
            verify(findText(host, "Reglage enregistre."))
        }
    }
}
