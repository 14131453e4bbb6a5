import QtQuick
import QtQuick.Controls
import QtTest
import Orvanel.Restaurant

Item {
    width: 800
    height: 800

    Component {
        id: dialogComponent
        OpeningHoursDialog {}
    }

    SignalSpy {
        id: savedSpy
        signalName: "saved"
    }

    TestCase {
        name: "OpeningHoursDialog"
        when: windowShown

        function test_savesTheEditedDayAndNothingOnCancel() {
            const dialog = createTemporaryObject(dialogComponent, parent,
                                                 { openingHours: { day: 1, isOpen: false } })
            savedSpy.target = dialog
            savedSpy.clear()
            dialog.open()
            tryVerify(() => dialog.opened)
            compare(dialog.title, "Lundi")
            verify(!findChild(dialog.contentItem, "lunchStartField").visible)
            mouseClick(findChild(dialog.contentItem, "openSwitch"))
            tryVerify(() => findChild(dialog.contentItem, "lunchStartField").visible)
            compare(findChild(dialog.contentItem, "dinnerEndField").text, "21:30")
            findChild(dialog.footer, "saveHoursButton").clicked()
            compare(savedSpy.count, 1)
            const saved = savedSpy.signalArguments[0][0]
            compare(saved.day, 1)
            compare(saved.isOpen, true)
            compare(saved.lunchStart, "12:00")
            compare(saved.dinnerEnd, "21:30")

            dialog.open()
            tryVerify(() => dialog.opened)
            dialog.reject()
            compare(savedSpy.count, 1)
        }

        function test_aTimeOutOfTheDayIsRefusedInFrench() {
            const dialog = createTemporaryObject(dialogComponent, parent,
                                                 { openingHours: { day: 2, isOpen: true } })
            savedSpy.target = dialog
            savedSpy.clear()
            dialog.open()
            tryVerify(() => dialog.opened)
            const field = findChild(dialog.contentItem, "lunchStartField")
            field.forceActiveFocus()
            field.selectAll()
            keyClick(Qt.Key_Delete)
            for (const typed of "25:99")
                keyClick(typed)
            const error = findChild(dialog.contentItem, "hoursError")
            tryVerify(() => error.visible)
            compare(error.text, "Début service midi : heure invalide \"25:99\". Saisissez une heure entre 00:00 et 23:59 (HH:MM).")
            const save = findChild(dialog.footer, "saveHoursButton")
            verify(!save.enabled)
            mouseClick(save)
            compare(savedSpy.count, 0)
            field.selectAll()
            for (const typed of "12:15")
                keyClick(typed)
            tryVerify(() => !error.visible)
            verify(save.enabled)
        }
    }
}
