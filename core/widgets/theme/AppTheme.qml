pragma Singleton
import QtQuick

// The theme of every application screen except the two start-up screens.
QtObject {
    readonly property QtObject light: QtObject {
        readonly property color primary: "#0F5C2E"
        readonly property color secondary: "#C62828"
        readonly property color surface: "#FFFFFF"
        readonly property color background: "#F6F7F9"
        readonly property color text: "#1E2430"
        readonly property color secondaryText: "#6B7280"
        readonly property color outline: "#E6E8EC"
        readonly property color warning: "#EF6C00"

        readonly property int bodyLarge: 15
        readonly property int bodyMedium: 14
        readonly property int bodySmall: 12
        readonly property int headline: 24
        readonly property int titleLarge: 18
        readonly property int titleMedium: 15
        readonly property int appBarTitle: 20

        readonly property int cardRadius: 18
        readonly property int fieldRadius: 14
        readonly property int fieldInset: 14
        readonly property int buttonRadius: 14
        readonly property int filledButtonHeight: 52
        readonly property int outlinedButtonHeight: 50
        readonly property int dialogRadius: 22

        readonly property int navigationBarHeight: 72
        readonly property int navigationLabel: 11
        readonly property int navigationIcon: 22
        readonly property real navigationIndicatorOpacity: 0.12

        readonly property color snackBarBackground: "#1E2430"
        readonly property color snackBarText: "#FFFFFF"
        readonly property int snackBarRadius: 14
    }
}
