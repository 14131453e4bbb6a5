import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Orvanel.Theme
import Orvanel.Auth
import Orvanel.Kit
import Orvanel.Shell
import Orvanel.Payment
import Orvanel.Customers
import Orvanel.GeneralSettings

// The root view: one screen for the session of the moment. Each gate result replaces the
// whole content, so nothing pushed on one screen survives the move to another.
Item {
    id: orvanelApp

    required property var scope

    Material.theme: Material.Light
    Material.primary: AppTheme.light.primary
    Material.accent: AppTheme.light.primary
    Material.background: AppTheme.light.background
    Material.foreground: AppTheme.light.text

    OrvanelAppModel {
        id: appModel
        scope: orvanelApp.scope
    }

    Rectangle {
        anchors.fill: parent
        color: AppTheme.light.background
    }

    Loader {
        id: screenLoader
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.top: outOfReachBanner.bottom
        sourceComponent: {
            switch (appModel.screen) {
            case OrvanelAppModel.SessionError:
                return sessionErrorComponent
            case OrvanelAppModel.Login:
                return loginComponent
            case OrvanelAppModel.Onboarding:
                return onboardingComponent
            case OrvanelAppModel.Unauthorized:
                return unauthorizedComponent
            case OrvanelAppModel.UpdateRequired:
                return updateRequiredComponent
            case OrvanelAppModel.Application:
                return applicationComponent
            default:
                return loadingComponent
            }
        }
    }

    // Other screens open the end-of-order and payment sheets through the payment entry.
    PaymentFlowHost {
        objectName: "paymentFlowHost"
        scope: orvanelApp.scope
    }

    // "Creer un devis" of the end-of-order sheet: the draft dialog and the export sheet.
    QuoteCreationHost {
        objectName: "quoteCreationHost"
        scope: orvanelApp.scope
        customerForm: Component { CustomerAccountFormDialog {} }
    }

    SnackBarHost {
        messenger: PageKit.messenger(orvanelApp.scope)
    }

    // Lasting while the server cannot be reached: says what still works and what waits for
    // it. It takes its own room above the screens, so it hides nothing of theirs.
    Rectangle {
        id: outOfReachBanner
        objectName: "serverOutOfReach"
        visible: appModel.serverReach.outOfReach
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: visible ? outOfReachRow.implicitHeight + 10 : 0
        color: "#FFF4E5"

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: "#F0B46A"
        }

        Row {
            id: outOfReachRow
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            spacing: 6
            Text {
                id: outOfReachMark
                text: "\u25CC"
                color: "#A15C07"
                font.pixelSize: 13
            }
            Text {
                objectName: "serverOutOfReachText"
                width: outOfReachRow.width - outOfReachMark.width - outOfReachRow.spacing
                wrapMode: Text.WordWrap
                text: "Hors ligne : le serveur est injoignable. Consultation et impression des notes possibles ; "
                      + "les commandes (ajouts, modifications, envois, ouvertures de table) attendent son retour."
                color: "#7A4505"
                font.pixelSize: 12
            }
        }
    }

    Component {
        id: loadingComponent
        Item {
            BusyIndicator {
                anchors.centerIn: parent
                running: true
            }
        }
    }
    Component {
        id: sessionErrorComponent
        SessionErrorView {
            errorText: appModel.errorText
            offersSignOut: appModel.offersSignOut
            onSignOutRequested: appModel.signOut()
        }
    }
    Component {
        id: loginComponent
        LoginPage {
            objectName: "loginPage"
            scope: orvanelApp.scope
        }
    }
    // The screens after the sign-in are loaded by address: naming their types here would
    // compile every area's pages (and load their QML plug-ins) before the login page shows.
    Component {
        id: onboardingComponent
        Loader {
            id: onboardingLoader
            Component.onCompleted: setSource("qrc:/qt/qml/Orvanel/Auth/RestaurantOnboardingPage.qml", { scope: orvanelApp.scope })
            Binding { target: onboardingLoader.item; property: "scope"; value: orvanelApp.scope; when: onboardingLoader.item !== null }
        }
    }
    Component {
        id: unauthorizedComponent
        UnauthorizedAccountPage { scope: orvanelApp.scope }
    }
    Component {
        id: updateRequiredComponent
        Loader {
            id: updateRequiredLoader
            Component.onCompleted: setSource("qrc:/qt/qml/Orvanel/GeneralSettings/AppUpdateRequiredPage.qml", { scope: orvanelApp.scope })
            Binding { target: updateRequiredLoader.item; property: "scope"; value: orvanelApp.scope; when: updateRequiredLoader.item !== null }
        }
    }
    Component {
        id: applicationComponent
        Loader {
            id: applicationLoader
            Component.onCompleted: setSource("qrc:/qt/qml/Orvanel/Shell/RoutedApplication.qml", {
                scope: orvanelApp.scope,
                restaurantId: appModel.restaurantId,
                userId: appModel.userId
            })
            Binding { target: applicationLoader.item; property: "scope"; value: orvanelApp.scope; when: applicationLoader.item !== null }
            Binding { target: applicationLoader.item; property: "restaurantId"; value: appModel.restaurantId; when: applicationLoader.item !== null }
            Binding { target: applicationLoader.item; property: "userId"; value: appModel.userId; when: applicationLoader.item !== null }
        }
    }
}
