import QtQuick
import QtQuick.Controls
import QtTest
import Orvanel.Reservations
import "../../../support/qml/row_layout.js" as Rows

Item {
    id: root
    width: 1280
    height: 720

    Component { id: agendaComponent; ReservationsPage { anchors.fill: parent; scope: agendaScope } }
    Component { id: addComponent; AddReservationDialog { scope: agendaScope; initialDay: new Date(2025, 5, 13) } }
    Component { id: editComponent; EditReservationDialog { scope: agendaScope; editedReservationId: "r3" } }
    Component { id: settingsComponent; ReservationSettingsPage { anchors.fill: parent; scope: agendaScope } }
    Component { id: staffSettingsComponent; ReservationSettingsPage { anchors.fill: parent; scope: staffScope } }
    Component { id: cardComponent; AgendaReservationCard { width: 420 } }
    Component { id: calendarComponent; ReservationCalendarDialog { scope: agendaScope; selectedDay: new Date(2025, 5, 13) } }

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

        // The item showing a text among everything drawn under item, whatever its nesting.
        function findDrawn(item, text) {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (child.text === text && child.visible)
                    return child
                const below = findDrawn(child, text)
                if (below)
                    return below
            }
            return null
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
            return null
        }

        // What a dialog shows: its header, content and buttons.
        function popupItem(dialog) { return dialog.contentItem.parent }

        function openDialog(component) {
            const dialog = createTemporaryObject(component, root)
            verify(dialog)
            dialog.open()
            tryVerify(() => dialog.opened, 5000, "dialog opened")
            return dialog
        }

        function verifyTexts(item, texts) {
            for (const text of texts)
                verify(findText(item, text) !== null, text)
        }

        function test_addDialogStartsOnTheDayWithTheShownFields() {
            const dialog = openDialog(addComponent)
            const shown = popupItem(dialog)
            verifyTexts(shown, ["Nouvelle réservation", "Nom", "Téléphone", "Nombre de personnes", "Note",
                                "Champs personnalisés", "Allergie", "2", "📅 Vendredi 13 juin", "🕒 19:30",
                                "Annuler", "Ajouter"])
            verify(findText(shown, "Société") === null, "a hidden field is not in the form")
        }

        function test_anInvalidFormStaysOpen() {
            const dialog = openDialog(addComponent)
            const shown = popupItem(dialog)
            findObject(shown, "nameField").text = " a "
            findObject(shown, "nameField").textEdited()
            findObject(shown, "primaryButton").clicked()
            verify(dialog.opened, "the form stays open")
            compare(findObject(shown, "nameField").text, " a ")
        }

        function test_outsideHoursAsksFirst() {
            const dialog = openDialog(addComponent)
            const shown = popupItem(dialog)
            findObject(shown, "nameField").text = "Dupont"
            findObject(shown, "nameField").textEdited()
            mouseClick(findObject(shown, "timeButton"))
            tryVerify(() => findText(Overlay.overlay, "Choisir l'heure") !== null, 5000, "time picker")
            const wheels = findObject(Overlay.overlay, "hoursWheel")
            wheels.currentIndex = 16
            mouseClick(findText(Overlay.overlay, "Valider"))
            tryVerify(() => findText(shown, "🕒 16:30") !== null, 5000, "16:30 chosen")
            findObject(shown, "primaryButton").clicked()
            tryVerify(() => findText(Overlay.overlay, "Hors horaires d’ouverture") !== null, 5000, "question asked")
            verify(findText(Overlay.overlay, "L’heure choisie est en dehors des horaires définis. Voulez-vous quand même confirmer cette réservation ?") !== null)
            mouseClick(findText(Overlay.overlay, "Annuler"))
            verify(dialog.opened, "a refused question keeps the form")
        }

        function test_timePickerTurnsWithTheKeysTheWheelAndAClick() {
            const dialog = openDialog(addComponent)
            const shown = popupItem(dialog)
            mouseClick(findObject(shown, "timeButton"))
            tryVerify(() => findText(Overlay.overlay, "Choisir l'heure") !== null, 5000, "time picker")
            const hours = findObject(Overlay.overlay, "hoursWheel")
            const minutes = findObject(Overlay.overlay, "minutesWheel")
            tryVerify(() => hours.activeFocus, 5000, "the hours take the keyboard")
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            compare(hours.currentIndex, 21)
            keyClick(Qt.Key_Right)
            verify(minutes.activeFocus, "right goes to the minutes")
            // The minutes move by five.
            keyClick(Qt.Key_Up)
            compare(minutes.currentIndex, 25)
            mouseWheel(minutes, minutes.width / 2, minutes.height / 2, 0, -240)
            tryCompare(minutes, "currentIndex", 35)
            keyClick(Qt.Key_Up)
            compare(minutes.currentIndex, 30)
            mouseWheel(hours, hours.width / 2, hours.height / 2, 0, 240)
            tryCompare(hours, "currentIndex", 19)
            // The value drawn just below the middle one, once the wheel has come to rest.
            tryVerify(() => !hours.moving, 5000)
            const below = findDrawn(hours.contentItem, "20")
            verify(below, "20 is drawn")
            mouseClick(below)
            tryCompare(hours, "currentIndex", 20)
            mouseClick(findText(Overlay.overlay, "Valider"))
            tryVerify(() => findText(shown, "🕒 20:30") !== null, 5000, "20:30 chosen")
        }

        function typeText(text) {
            for (const character of text)
                keyClick(character)
        }

        // Typed on the wheels or in the field, a time is taken as written; a wrong one says why
        // and stays as typed.
        function test_aTimeCanBeTyped() {
            const dialog = openDialog(addComponent)
            const shown = popupItem(dialog)
            mouseClick(findObject(shown, "timeButton"))
            tryVerify(() => findText(Overlay.overlay, "Choisir l'heure") !== null, 5000, "time picker")
            const hours = findObject(Overlay.overlay, "hoursWheel")
            const field = findObject(Overlay.overlay, "timeField")
            compare(field.text, "19:30")
            tryVerify(() => hours.activeFocus, 5000, "the hours take the keyboard")
            keyClick(Qt.Key_2)
            verify(field.activeFocus, "a digit goes to the field")
            typeText("5:00")
            compare(field.text, "25:00")
            mouseClick(findObject(Overlay.overlay, "confirmTime"))
            const error = findObject(Overlay.overlay, "timeError")
            tryVerify(() => error.visible)
            compare(error.text, "Heure invalide \"25:00\". Saisissez une heure entre 00:00 et 23:59 (HH:MM).")
            compare(field.text, "25:00")
            verify(findText(Overlay.overlay, "Choisir l'heure") !== null, "the picker stays open")
            field.selectAll()
            keyClick(Qt.Key_Backspace)
            typeText("20h15")
            verify(!error.visible, "typing again clears the message")
            keyClick(Qt.Key_Return)
            tryVerify(() => findText(shown, "🕒 20:15") !== null, 5000, "20:15 chosen")
        }

        function test_datePickerIsTheMonthGrid() {
            const dialog = openDialog(addComponent)
            const shown = popupItem(dialog)
            mouseClick(findObject(shown, "dateButton"))
            tryVerify(() => findText(Overlay.overlay, "Choisir la date") !== null, 5000, "date picker")
            verify(findText(Overlay.overlay, "Juin 2025") !== null, "Juin 2025")
            mouseClick(findText(Overlay.overlay, "20"))
            mouseClick(findText(Overlay.overlay, "Valider"))
            tryVerify(() => findText(shown, "📅 Vendredi 20 juin") !== null, 5000, "20 June chosen")
        }

        function test_editDialogIsFilledFromTheReservation() {
            const dialog = openDialog(editComponent)
            const shown = popupItem(dialog)
            verifyTexts(shown, ["Modifier la réservation", "Léa Moreau", "07 11 22 33 44", "6", "Allergie aux noix",
                                "Allergie", "noix", "📅 Vendredi 13 juin", "🕒 19:30", "Enregistrer"])
            verify(findText(shown, "Atelier Moreau") === null, "a hidden field's value is not shown")
        }

        function test_calendarWeeksStartOnSunday() {
            const dialog = openDialog(calendarComponent)
            const shown = popupItem(dialog)
            verifyTexts(shown, ["Calendrier des reservations", "Aujourd'hui", "Demain", "Juin 2025", "Jour reserve",
                                "Ferme", "Choisir", "Annuler", "Vendredi 13 juin", "12:00–14:00 • 19:00–21:30",
                                "Ouvert", "4 reservations", "15 couverts", "2 midi", "1 soir",
                                "4 en attente - 0 arrivee - 1 annulee", "Premier service a 12:15"])
            const weekdays = findObject(shown, "weekdayRow")
            compare(weekdays.children[0].text, "Dim.")
            compare(weekdays.children[1].text, "Lun.")
            // 1 June 2025 is a Sunday: the first cell.
            const firstDay = findAllCells(shown)[0]
            compare(firstDay.cell.day, 1)
            compare(firstDay.cell.outside, false)
            const thirteenth = findAllCells(shown).find(c => c.cell.day === 13 && !c.cell.outside)
            compare(thirteenth.ToolTip.text, "4 reservations - 15 couverts")
            compare(thirteenth.Accessible.name, "13, 4 reservations, 15 couverts, selectionne")
            const monday = findAllCells(shown).find(c => c.cell.day === 16 && !c.cell.outside)
            compare(monday.ToolTip.text, "Jour ferme")
            mouseClick(findText(shown, "Demain"))
            tryVerify(() => findText(shown, "Aucune reservation pour ce jour.") !== null, 5000, "an empty Saturday")
            verify(findText(shown, "Samedi 14 juin") !== null)
            mouseClick(findObject(shown, "nextMonthButton"))
            tryVerify(() => findText(shown, "Juillet 2025") !== null, 5000, "next month")
            verify(findText(shown, "Samedi 14 juin") !== null, "changing the month keeps the selected day")
        }

        function test_calendarMonthFollowsASwipe() {
            const dialog = openDialog(calendarComponent)
            const shown = popupItem(dialog)
            const days = findObject(shown, "monthDays")
            verify(days, "the month's days")
            mouseDrag(days, days.width * 0.7, days.height / 2, -days.width * 0.4, 0)
            tryVerify(() => findText(shown, "Juillet 2025") !== null, 5000, "a swipe to the left shows the next month")
            mouseDrag(days, days.width * 0.2, days.height / 2, days.width * 0.4, 0)
            tryVerify(() => findText(shown, "Juin 2025") !== null, 5000, "a swipe to the right goes back")
            mouseDrag(days, days.width * 0.2, days.height / 2, days.width * 0.4, 0)
            tryVerify(() => findText(shown, "Mai 2025") !== null, 5000, "and back again")
            mouseDrag(days, days.width / 2, days.height * 0.2, 0, days.height * 0.5)
            testEvents.drain()
            verify(findText(shown, "Mai 2025") !== null, "an upright drag keeps the month")
            verify(findText(shown, "Vendredi 13 juin") !== null, "swiping keeps the selected day")
        }

        function findAllCells(item) {
            let found = []
            if (!item)
                return found
            if (item.cell !== undefined && item.picked !== undefined)
                found.push(item)
            const children = item.children !== undefined ? item.children : []
            for (let i = 0; i < children.length; ++i)
                found = found.concat(findAllCells(children[i]))
            return found
        }

        function test_headerOpensTheDialogs() {
            const page = createTemporaryObject(agendaComponent, root)
            tryVerify(() => findText(page, "Vendredi 13 juin") !== null, 5000)
            // A wide window: the header at full scale, its action buttons 40 square.
            compare(findObject(page, "agendaDayLabel").font.pixelSize, 24)
            for (const name of ["calendarButton", "shareButton", "addReservationButton"])
                tryCompare(findObject(page, name), "width", 40)
            mouseClick(findObject(page, "addReservationButton"))
            tryVerify(() => findText(Overlay.overlay, "Nouvelle réservation") !== null, 5000, "add dialog")
            keyClick(Qt.Key_Escape)
            mouseClick(findObject(page, "calendarButton"))
            tryVerify(() => findText(Overlay.overlay, "Calendrier des reservations") !== null, 5000, "calendar")
            keyClick(Qt.Key_Escape)
        }

        function test_cardActionsAskFirst() {
            const page = createTemporaryObject(agendaComponent, root)
            tryVerify(() => findText(page, "Dupont") !== null, 5000)
            let card = findText(page, "Dupont")
            while (card && card.actions === undefined)
                card = card.parent
            verify(card, "the card of Dupont")
            const tips = []
            for (const button of findAllButtons(card))
                tips.push(button.tip + (button.enabled ? "" : " (inactif)"))
            compare(tips.join(", "), "Modifier, Marquer arrivé, Annuler, Retour (inactif)")
            // A wide window: full scale, and the four buttons at their largest.
            compare(card.scale, 1)
            for (const button of findAllButtons(card))
                tryCompare(button, "width", 52)
            tryCompare(findAllButtons(card)[0].parent, "width", 4 * 52 + 3 * 8)
            verifyTexts(card, ["☎\nAppeler", "✉\nMessage", "🕒 12:15"])
            verify(findText(findText(page, "Martin").parent.parent, "☎\nAppeler") === null, "no phone, no call")
            mouseClick(findAllButtons(card)[1])
            tryVerify(() => findText(Overlay.overlay, "Marquer Dupont comme arrivé pour 12:15 ?") !== null, 5000, "question")
            verify(findText(Overlay.overlay, "Confirmer") !== null)
            mouseClick(findText(Overlay.overlay, "Non"))
            mouseClick(findText(card, "✉\nMessage"))
            tryVerify(() => findText(Overlay.overlay, "Message à Dupont") !== null, 5000, "message sheet")
            verifyTexts(Overlay.overlay, ["Variables : {nom}, {date}, {heure}, {personnes}, {restaurant}", "✎ Personnalisé"])
            mouseClick(findText(Overlay.overlay, "✎ Personnalisé"))
            tryVerify(() => findText(Overlay.overlay, "Message personnalisé") !== null, 5000, "custom message")
            compare(findObject(Overlay.overlay, "customMessageField").text,
                    "Bonjour Dupont,\n\nConcernant votre réservation chez Orvanel : ")
            mouseClick(findText(Overlay.overlay, "Annuler"))
        }

        // Guests as a chip of their own; none at all is a booking to check.
        function test_cardChipsTellGuestsAndPhone_data() {
            return [
                { tag: "four guests", guests: 4, phone: "06 12 34 56 78", icon: "\uD83D\uDC65", warning: false },
                { tag: "no guests", guests: 0, phone: "", icon: "\u26A0", warning: true },
            ]
        }

        function test_cardChipsTellGuestsAndPhone(data) {
            const card = createTemporaryObject(cardComponent, root, {
                card: { id: "c", name: "Dupont", time: "12:15", statusLabel: "Prévu", guests: data.guests,
                        phone: data.phone, planned: true }
            })
            verify(card)
            const guests = findObject(card, "guestsChip")
            compare(guests.label, String(data.guests))
            compare(guests.icon, data.icon)
            compare(guests.warning, data.warning)
            compare(findObject(card, "checkGuestsChip").visible, data.warning)
            compare(findDrawn(card, "À vérifier") !== null, data.warning)
            compare(findObject(card, "phoneChip").visible, data.phone !== "")
            if (data.phone !== "")
                compare(findObject(card, "phoneChip").label, data.phone)
        }

        function findAllButtons(item) {
            let found = []
            if (!item)
                return found
            if (item.tip !== undefined && item.glyph !== undefined && item.visible)
                found.push(item)
            const children = item.children !== undefined ? item.children : []
            for (let i = 0; i < children.length; ++i)
                found = found.concat(findAllButtons(children[i]))
            return found
        }

        function test_settingsPageShowsItsSixCards() {
            const page = createTemporaryObject(settingsComponent, root)
            tryVerify(() => findText(page, "Affichage") !== null, 5000, "Affichage")
            verifyTexts(page, ["Réglages • Réservations", "Choisissez les informations visibles sur la page réservations.",
                               "Afficher le numéro du client", "Internet, site web, téléphone ou utilisateur créateur.",
                               "Gérer les champs personnalisés", "2 champ(s) configuré(s)", "Formulaire",
                               "Ajouter un champ personnalisé", "Exemple : E-mail, Allergie, Occasion, Société...",
                               "Allergie", "Visible dans la réservation", "Société", "Masqué dans la réservation",
                               "Actions rapides", "Activer le bouton Appeler", "Activer le bouton Modifier",
                               "Messages automatiques", "Variables disponibles : {nom}, {date}, {heure}, {personnes}, {restaurant}",
                               "Activé", "Nouveau modèle", "Impression cuisine", "Activer l’impression auto midi",
                               "Heure actuelle : 11:30", "Heure impression auto soir", "18:00",
                               "Impression instantanée service du midi", "Impression instantanée service du soir",
                               "Notifications", "Activer les notifications push", "Activer le vibreur", "Annulation"])
            verify(findText(page, "Cette page est réservée aux administrateurs et managers.") === null)
        }

        function test_settingsDialogsOpenFromThePage() {
            const page = createTemporaryObject(settingsComponent, root)
            tryVerify(() => findText(page, "Ajouter un champ personnalisé") !== null, 5000)
            mouseClick(findText(page, "Ajouter un champ personnalisé"))
            tryVerify(() => findObject(Overlay.overlay, "customFieldLabel") !== null, 5000, "field dialog")
            verifyTexts(Overlay.overlay, ["Titre ou libellé", "Visible dans la réservation", "Ajouter"])
            compare(findObject(Overlay.overlay, "customFieldLabel").placeholderText, "Exemple : E-mail")
            mouseClick(findObject(Overlay.overlay, "customFieldConfirm"))
            verify(findObject(Overlay.overlay, "customFieldLabel") !== null, "a blank label keeps the dialog open")
            keyClick(Qt.Key_Escape)
            tryVerify(() => findObject(Overlay.overlay, "customFieldLabel") === null, 5000)
            clickEntry(page, "Nouveau modèle")
            tryVerify(() => findObject(Overlay.overlay, "templateTitle") !== null, 5000, "template dialog")
            verifyTexts(Overlay.overlay, ["Titre du modèle", "Message", "Modèle activé", "Enregistrer"])
            keyClick(Qt.Key_Escape)
            tryVerify(() => findObject(Overlay.overlay, "templateTitle") === null, 5000)
            mouseClick(findText(page, "Gérer les champs personnalisés"))
            tryVerify(() => findText(Overlay.overlay, "Masqué") !== null, 5000, "fields sheet")
            verifyTexts(Overlay.overlay, ["Champs personnalisés", "Visible"])
        }

        // Entries may lie below the visible part of the page.
        function clickEntry(page, text) {
            let entry = findText(page, text)
            while (entry && entry.title !== text)
                entry = entry.parent
            verify(entry, text)
            entry.clicked()
        }

        function test_settingsPageWithoutTheRight() {
            const page = createTemporaryObject(staffSettingsComponent, root)
            tryVerify(() => findText(page, "Cette page est réservée aux administrateurs et managers.") !== null, 5000)
            verify(findText(page, "Affichage") === null, "no card without the right")
        }

        function test_agendaShowsTheDayBySections() {
            const page = createTemporaryObject(agendaComponent, root)
            verify(page)
            tryVerify(() => findText(page, "Vendredi 13 juin") !== null, 5000, "Vendredi 13 juin")
            for (const text of ["Service midi", "12:00 - 14:00", "Service du soir", "19:00 - 21:30",
                                "Autres horaires", "Hors service habituel", "Dupont", "Léa Moreau",
                                "ANNIVERSAIRE, GÂTEAU À 13H"])
                verify(findText(page, text) !== null, text)
            compare(findObject(page, "filterPlanned").count, 4)
            compare(findObject(page, "filterCancelled").count, 1)
            // Each section tells its count, its status and its covers.
            for (const text of ["2 en attente", "6 couverts", "1 en attente", "3 couverts"])
                verify(findText(page, text) !== null, text)
            verify(findText(page, "Petit") === null, "a cancelled table is not among the tables expected")
        }

        // Every figure of the header says what it counts: the day's planned reservations, their
        // covers, those of the lunch and of the dinner range; the filter counts one status each.
        function test_agendaHeaderNamesWhatEachFigureCounts() {
            const page = createTemporaryObject(agendaComponent, root)
            tryVerify(() => findText(page, "Dupont") !== null, 5000)
            compare(findObject(page, "agendaDayHint").text, "Aujourd'hui - swipe gauche/droite")
            verify(findText(page, "Agenda des réservations") !== null)
            const expected = [["Reservations en attente", "4"], ["Couverts en attente", "15"],
                              ["Couverts du midi", "6"], ["Couverts du soir", "6"]]
            for (let i = 0; i < expected.length; ++i) {
                const metric = findObject(page, "agendaMetric" + i)
                compare([metric.label, metric.value], expected[i])
                compare(metric.ToolTip.text, expected[i][0])
            }
            const filters = [["filterPlanned", "Reservations en attente", 4, true],
                             ["filterArrived", "Reservations arrivees", 0, false],
                             ["filterCancelled", "Reservations annulees", 1, false]]
            for (const [name, label, count, selected] of filters) {
                const button = findObject(page, name)
                compare([button.ToolTip.text, button.count, button.selected], [label, count, selected])
            }
            verify(findObject(page, "shareButton").enabled, "a day with reservations is shared")

            // A search: the clear button shows, the filter counts stay the day's.
            const search = findObject(page, "agendaSearchField")
            compare(search.placeholderText, "Rechercher par nom, téléphone, note ou source")
            verify(!findObject(page, "clearSearchButton").visible)
            search.forceActiveFocus()
            for (const typed of " dup")
                keyClick(typed)
            tryVerify(() => findObject(page, "clearSearchButton").visible, 5000)
            compare(findObject(page, "filterPlanned").count, 4)
            tryCompare(findObject(page, "searchSummaryLine"), "text", "\"dup\" - 1 résultat")
            verify(findText(page, "Recherche active") !== null)
            mouseClick(findObject(page, "clearSearchButton"))
            tryVerify(() => search.text === "" && !findObject(page, "clearSearchButton").visible, 5000)

            mouseClick(findObject(page, "nextDayButton"))
            tryVerify(() => findObject(page, "agendaDayHint").text === "Swipe gauche/droite", 5000)
            verify(!findObject(page, "shareButton").enabled, "nothing to share on an empty day")
            compare(findObject(page, "agendaMetric1").value, "0")
            mouseClick(findObject(page, "previousDayButton"))
            tryVerify(() => findObject(page, "agendaDayHint").text === "Aujourd'hui - swipe gauche/droite", 5000)
        }

        function test_filterSearchAndEmptyDay() {
            const page = createTemporaryObject(agendaComponent, root)
            const cancelled = findObject(page, "filterCancelled")
            verify(cancelled)
            mouseClick(cancelled)
            tryVerify(() => findText(page, "Petit") !== null, 5000, "Petit")
            mouseClick(findText(page, "›"))
            tryVerify(() => findText(page, "Aucune réservation annulées le Samedi 14 juin.") !== null, 5000, "Aucune réservation annulées le Samedi 14 juin.")
            mouseClick(findText(page, "‹"))
            tryVerify(() => findText(page, "Vendredi 13 juin") !== null, 5000, "back to Friday")
            const planned = findObject(page, "filterPlanned")
            verify(planned.count === 4, "4 planned")
            planned.clicked()
            tryVerify(() => findText(page, "Dupont") !== null, 5000, "Dupont")
        }

        function test_layout_data() {
            const screens = [
                { name: "agenda", component: agendaComponent, shows: "Dupont" },
                { name: "settings", component: settingsComponent, shows: "Affichage" },
                { name: "settingsWithoutTheRight", component: staffSettingsComponent,
                  shows: "Cette page est réservée aux administrateurs et managers." },
                { name: "addDialog", dialog: addComponent },
                { name: "editDialog", dialog: editComponent },
                { name: "calendar", dialog: calendarComponent },
            ]
            const rows = []
            for (const width of [1280, 700])
                for (const screen of screens)
                    rows.push(Object.assign({ tag: screen.name + " " + width, width: width }, screen))
            return rows
        }

        function test_layout(data) {
            let faults = []
            if (data.component) {
                faults = Rows.pageFaults(this, data.component, root, data.width, page => findText(page, data.shows) !== null)
            } else {
                root.width = data.width
                const dialog = openDialog(data.dialog)
                verify(testEvents.settle(root))
                faults = Rows.popupFaults(dialog, root)
                dialog.close()
                root.width = 1280
            }
            compare(faults.join("\n"), "")
        }

        function test_settingsDialogsLayout_data() {
            const rows = []
            for (const width of [1280, 700])
                for (const dialog of ["field", "template"])
                    rows.push({ tag: dialog + " " + width, width: width, dialog: dialog })
            return rows
        }

        // The dialogs the settings page opens, as it places them.
        function test_settingsDialogsLayout(data) {
            root.width = data.width
            const page = createTemporaryObject(settingsComponent, root)
            tryVerify(() => findText(page, "Ajouter un champ personnalisé") !== null, 5000)
            const popup = data.dialog === "field" ? page.showCustomFieldDialog(null) : page.showMessageTemplateDialog(null)
            tryVerify(() => popup.opened, 5000, "the dialog opens")
            verify(testEvents.settle(popup.contentItem))
            const faults = Rows.popupFaults(popup, root)
            popup.close()
            root.width = 1280
            compare(faults.join("\n"), "")
        }

        // A card can go (another device cancels it, the page closes) while its message sheet is
        // open: the sheet goes with it, and the run fails on any QML warning that leaves.
        function test_aCardGoneWithItsMessageSheetOpenLeavesQuietly() {
            const page = createTemporaryObject(agendaComponent, root)
            tryVerify(() => findText(page, "Dupont") !== null, 5000)
            let card = findText(page, "Dupont")
            while (card && card.actions === undefined)
                card = card.parent
            verify(card, "the card of Dupont")
            card.openSmsChoices()
            tryVerify(() => openedPopupOf(card) !== null, 5000, "the message sheet opens")
            const sheet = openedPopupOf(card)
            let sheetGone = false
            sheet.Component.destruction.connect(() => { sheetGone = true })
            page.destroy()
            tryVerify(() => sheetGone, 5000, "the sheet goes with its card")
        }

        function openedPopupOf(owner) { return popups.openedPopupOf(owner) }

        function test_openedPopupsLayout_data() {
            const rows = []
            for (const width of [1280, 700])
                for (const popup of ["message", "customMessage", "fields", "kitchenTime"])
                    rows.push({ tag: popup + " " + width, width: width, popup: popup })
            return rows
        }

        // The sheets and dialogs a card or the settings page opens for itself, reached through
        // their openers: the card's "Message" and its "Personnalisé", the custom fields list
        // and the kitchen print time.
        function test_openedPopupsLayout(data) {
            root.width = data.width
            let owner = null
            if (data.popup === "message" || data.popup === "customMessage") {
                const page = createTemporaryObject(agendaComponent, root)
                tryVerify(() => findText(page, "Dupont") !== null, 5000)
                owner = findText(page, "Dupont")
                while (owner && owner.actions === undefined)
                    owner = owner.parent
                verify(owner, "the card of Dupont")
                owner.openSmsChoices()
                if (data.popup === "customMessage") {
                    tryVerify(() => openedPopupOf(owner) !== null, 5000, "the message sheet opens")
                    const sheet = openedPopupOf(owner)
                    sheet.close()
                    sheet.customChosen()
                    tryVerify(() => findText(Overlay.overlay, "Message personnalisé") !== null, 5000)
                    tryVerify(() => openedPopupOf(owner) !== null && openedPopupOf(owner).title === "Message personnalisé", 5000)
                }
            } else {
                owner = createTemporaryObject(settingsComponent, root)
                tryVerify(() => findText(owner, "Affichage") !== null, 5000)
                if (data.popup === "fields")
                    clickEntry(owner, "Gérer les champs personnalisés")
                else
                    clickEntry(owner, "Heure impression auto soir")
            }
            tryVerify(() => openedPopupOf(owner) !== null, 5000, "the popup opens")
            const popup = openedPopupOf(owner)
            verify(testEvents.settle(popup.contentItem))
            const faults = Rows.popupFaults(popup, root)
            popup.close()
            tryVerify(() => !popup.visible, 5000)
            root.width = 1280
            compare(faults.join("\n"), "")
        }
    }
}
