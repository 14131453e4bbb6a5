import QtQuick
import QtQuick.Controls.Basic

// The application's root, shown once start-up has completed: the root view in the
// provider scope made at that moment.
Page {
    id: rootPage
    objectName: "rootPage"

    property var scope: null

    function showRootView() {
        if (rootPage.scope && rootViewLoader.status === Loader.Null)
            rootViewLoader.setSource("qrc:/qt/qml/Orvanel/Shell/OrvanelApp.qml", { "scope": rootPage.scope })
    }

    onScopeChanged: showRootView()
    Component.onCompleted: showRootView()

    Loader {
        id: rootViewLoader
        anchors.fill: parent
    }
}
