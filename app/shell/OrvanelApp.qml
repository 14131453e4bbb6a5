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
        anchors.fill: parent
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

    // Quiet and lasting while the server cannot be reached: the device works from its cache
    // and sends what waits as soon as the server is back.
    Rectangle {
        objectName: "serverOutOfReach"
        visible: appModel.serverReach.outOfReach
        // Above the tab bar, where it hides no title.
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: AppTheme.light.navigationBarHeight + 18
        z: 10
        width: outOfReachRow.implicitWidth + 20
        height: 26
        radius: 13
        color: "#FFF4E5"
        border.color: "#F0B46A"
        opacity: 0.95

        Row {
            id: outOfReachRow
            anchors.centerIn: parent
            spacing: 6
            Text {
                text: "\u25CC"
                color: "#A15C07"
                font.pixelSize: 13
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: "Hors ligne : le serveur est injoignable, les modifications partiront a son retour"
                color: "#7A4505"
                font.pixelSize: 12
                anchors.verticalCenter: parent.verticalCenter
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
