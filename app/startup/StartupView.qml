import QtQuick
import Orvanel.Startup

// The window's content while the application starts: loading, then the root page or the error.
Item {
    id: startupView

    required property StartupSequence sequence
    // The provider scope of the running application, set once start-up has completed.
    property var scope: null

    Loader {
        anchors.fill: parent
        sourceComponent: {
            switch (startupView.sequence.status) {
            case StartupSequence.Failed:
                return errorPageComponent
            case StartupSequence.Running:
                return rootPageComponent
            default:
                return loadingPageComponent
            }
        }
    }

    Component {
        id: loadingPageComponent
        StartupLoadingPage {}
    }

    Component {
        id: errorPageComponent
        StartupErrorPage {
            errorText: startupView.sequence.errorText
        }
    }

    Component {
        id: rootPageComponent
        RootPage {
            scope: startupView.scope
        }
    }
}
