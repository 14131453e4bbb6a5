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
    Component {
        id: onboardingComponent
        RestaurantOnboardingPage { scope: orvanelApp.scope }
    }
    Component {
        id: unauthorizedComponent
        UnauthorizedAccountPage { scope: orvanelApp.scope }
    }
    Component {
        id: updateRequiredComponent
        AppUpdateRequiredPage {
            scope: orvanelApp.scope
        }
    }
    Component {
        id: applicationComponent
        RoutedApplication {
            scope: orvanelApp.scope
            restaurantId: appModel.restaurantId
            userId: appModel.userId
        }
    }
}
