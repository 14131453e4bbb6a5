import QtQuick
import QtQuick.Controls
import QtTest
import Orvanel.Reservations

Item {
    id: root
    width: 1280
    height: 720

    Component { id: agendaComponent; ReservationsPage { anchors.fill: parent; scope: agendaScope } }

    TestCase {
        name: "ReservationsPages"
        when: windowShown

        function findText(item, text) {
            if (!item || item.visible === false)
                return null
            if (item.text !== undefined && String(item.text) === text)
                return item
            const children = item.children !== undefined ? item.children : []
            for (let i = 0; i < children.length; ++i) {
                const found = findText(children[i], text)
                if (found)
                    return found
            }
            if (item.contentItem && item.contentItem !== item) {
                const inContent = findText(item.contentItem, text)
                if (inContent)
                    return inContent
            }
            return null
        }

        function test_agendaShowsTheDayBySections() {
            const page = createTemporaryObject(agendaComponent, root)
            verify(page)
            tryVerify(() => findText(page, "Vendredi 13 juin") !== null, 5000, "Vendredi 13 juin")
            for (const text of ["Service midi", "12:00 - 14:00", "Service du soir", "19:00 - 21:30",
                                "Autres horaires", "Hors service habituel", "Dupont", "Léa Moreau",
                                "ANNIVERSAIRE, GÂTEAU À 13H", "En attente (4)", "Annulées (1)"])
                verify(findText(page, text) !== null, text)
            verify(findText(page, "Petit") === null, "a cancelled table is not among the tables expected")
        }

        function test_filterSearchAndEmptyDay() {
            const page = createTemporaryObject(agendaComponent, root)
            const cancelled = findText(page, "Annulées (1)")
            verify(cancelled)
            mouseClick(cancelled)
            tryVerify(() => findText(page, "Petit") !== null, 5000, "Petit")
            mouseClick(findText(page, "›"))
            tryVerify(() => findText(page, "Aucune réservation annulées le Samedi 14 juin.") !== null, 5000, "Aucune réservation annulées le Samedi 14 juin.")
            mouseClick(findText(page, "‹"))
            tryVerify(() => findText(page, "Vendredi 13 juin") !== null, 5000, "back to Friday")
            const planned = findText(page, "En attente (4)")
            verify(planned, "En attente (4)")
            planned.clicked()
            tryVerify(() => findText(page, "Dupont") !== null, 5000, "Dupont")
        }
    }
}
