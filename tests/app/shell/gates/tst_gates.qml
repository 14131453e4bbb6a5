import QtQuick
import QtTest
import Orvanel.Gates
import "../../../support/qml/row_layout.js" as Rows

Item {
    id: root
    width: 800
    height: 700

    Component {
        id: leaseGateComponent
        DeviceLeaseGate {
            anchors.fill: parent
            scope: testScope
            Text { objectName: "routed"; text: "Contenu route" }
        }
    }
    property int contentBuilds: 0
    Component {
        id: leaseHeldComponent
        DeviceLeaseGate {
            anchors.fill: parent
            scope: leaseScope
            LifecycleBootstrap {
                anchors.fill: parent
                scope: leaseScope
                restaurantId: "r1"
                userId: "u1"
                Text { text: "Contenu route"; Component.onCompleted: root.contentBuilds += 1 }
            }
        }
    }
    Component {
        id: requestGateComponent
        PendingAccessRequestGate {
            anchors.fill: parent
            scope: testScope
            Text { objectName: "routed"; text: "Contenu route" }
        }
    }
    Component {
        id: bootstrapComponent
        LifecycleBootstrap {
            anchors.fill: parent
            scope: testScope
            restaurantId: "r1"
            userId: "u1"
            Text { objectName: "routed"; text: "Contenu route" }
        }
    }
    Component {
        id: reviewDialogComponent
        AccessRequestReviewDialog {
            review: sampleReview
        }
    }

    TestCase {
        name: "Gates"
        when: windowShown

        // The first visible item under `item` whose text is `text`.
        function findText(item, text) {
            if (!item)
                return null
            if (item.visible && item.text === text)
                return item
            const children = item.children || []
            for (let i = 0; i < children.length; ++i) {
                const found = findText(children[i], text)
                if (found)
                    return found
            }
            return null
        }

        function test_leaseGateHoldsTheContentBackBehindItsStatusPage() {
            const gate = createTemporaryObject(leaseGateComponent, root)
            tryVerify(() => findText(gate, "Verification impossible") !== null, 20000)
            verify(findText(gate, "Le serveur ne peut pas confirmer que cet appareil est autorise. Pour eviter deux caisses avec le meme compte, l acces est bloque jusqu a la prochaine verification.") !== null)
            verify(findText(gate, "Session restaurant incomplete.") !== null)
            verify(findText(gate, "\u21BB  Reessayer") !== null)
            verify(findText(gate, "\u21AA  Se deconnecter") !== null)
            compare(findText(gate, "Contenu route"), null)
        }

        // While another device holds the account nothing of the content lives, so the screen
        // is no longer kept awake; when the account comes back the content is built anew.
        function test_leaseGateBuildsItsContentAgainWhenTheAccountComesBack() {
            const gate = createTemporaryObject(leaseHeldComponent, root)
            tryVerify(() => findText(gate, "Contenu route") !== null, 20000, "the lease taken")
            compare(root.contentBuilds, 1)
            tryVerify(() => screenAwake.enabled, 5000, "kept awake")

            leaseWorld.takeLeaseElsewhere()
            tryVerify(() => findText(gate, "Compte deja utilise") !== null, 20000, "blocked by the other device")
            compare(gate.contentItem, null)
            tryVerify(() => !screenAwake.enabled, 5000, "no longer kept awake")

            // A click while the gate still checks is dropped, as for a user: clicked again then.
            for (let i = 0; i < 5 && findText(gate, "Contenu route") === null; ++i) {
                const retry = findText(gate, "\u21BB  Reessayer")
                if (retry)
                    mouseClick(retry)
                wait(1000)
            }
            tryVerify(() => findText(gate, "Contenu route") !== null, 20000, "taken back")
            compare(root.contentBuilds, 2)
            tryVerify(() => screenAwake.enabled, 5000, "kept awake again")
        }

        function test_requestGateAndBootstrapShowTheirContent() {
            for (const component of [requestGateComponent, bootstrapComponent]) {
                const gate = createTemporaryObject(component, root)
                verify(findText(gate, "Contenu route") !== null)
            }
        }

        function test_reviewDialogShowsTheRequest() {
            const dialog = createTemporaryObject(reviewDialogComponent, root)
            dialog.open()
            tryCompare(dialog, "opened", true, 20000)
            compare(dialog.title, "Nouvelle demande")
            const content = dialog.contentItem
            for (const text of ["Ana", "Sans email", "Restaurant: Chez Ana", "Code: ZLT-AAAA1111", "Nom affiche",
                                "Telephone", "Poste", "Role a attribuer",
                                "Manager: supervise le service et certains reglages metier, sans devenir proprietaire du restaurant."])
                verify(findText(content, text) !== null, text)
            verify(findText(dialog.footer, "Refuser") !== null)
            verify(findText(dialog.footer, "Ajouter") !== null)
        }

        function test_layout_data() {
            const rows = []
            for (const width of [1280, 700])
                for (const screen of ["leaseGate", "reviewDialog"])
                    rows.push({ tag: screen + " " + width, width: width, screen: screen })
            return rows
        }

        function test_layout(data) {
            let faults = []
            if (data.screen === "leaseGate") {
                faults = Rows.pageFaults(this, leaseGateComponent, root, data.width,
                                         gate => findText(gate, "Verification impossible") !== null)
            } else {
                root.width = data.width
                const dialog = createTemporaryObject(reviewDialogComponent, root)
                dialog.open()
                tryCompare(dialog, "opened", true, 20000)
                verify(testEvents.settle(dialog.contentItem))
                faults = Rows.popupFaults(dialog, root)
                dialog.close()
                root.width = 800
            }
            compare(faults.join("\n"), "")
        }
    }
}
