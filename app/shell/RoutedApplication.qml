import QtQuick
import QtQuick.Controls
import Orvanel.Shell

// The routed application: the root navigator (pages that cover the tab bar) over the tab
// shell, inside the access gates.
Item {
    id: routedApplication

    property var scope
    property string restaurantId
    property string userId

    RoutedContentGates {
        anchors.fill: parent
        scope: routedApplication.scope
        restaurantId: routedApplication.restaurantId
        userId: routedApplication.userId

        StackView {
            id: rootNavigator
            objectName: "appRootNavigator"
            anchors.fill: parent
            initialItem: AppScaffold { scope: routedApplication.scope }

            NavigatorHost {
                navigator: NavigatorHost.Root
                onPushRequested: (page, properties) => rootNavigator.push(page, properties)
                onPopRequested: if (rootNavigator.depth > 1) rootNavigator.pop()
            }
        }
    }
}
