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
        readonly property color error: "#C62828"
        readonly property color onFilled: "#FFFFFF"

        // Text
        readonly property color detailText: "#475467"
        readonly property color captionText: "#667085"
        readonly property color subtitleText: "#616161"
        readonly property color chipText: "#344054"
        readonly property color disabledText: "#98A2B3"
        readonly property color disabledInk: "#9E9E9E"
        readonly property color discountText: "#9A3412"

        // States and statuses
        readonly property color attention: "#B54708"
        readonly property color info: "#175CD3"
        readonly property color success: "#2E7D32"
        readonly property color settled: "#1F7A4D"
        readonly property color failure: "#D32F2F"
        readonly property color highlight: "#E8A23A"
        readonly property color tablesAttention: "#B26A00"

        // Fills and borders
        readonly property color panelBorder: "#E4E7EC"
        readonly property color controlBorder: "#D0D5DD"
        readonly property color divider: "#E0E0E0"
        readonly property color quietFill: "#EAECF0"
        readonly property color chipFill: "#F2F4F7"
        readonly property color infoFill: "#EFF8FF"
        readonly property color highlightFill: "#FFF4E5"
        readonly property color pendingFill: "#FFEBEE"
        readonly property color inactiveFill: "#EEEEEE"
        readonly property color actionFill: "#F2F3F5"
        readonly property color searchFill: "#F1F3F4"
        readonly property color sheetBackground: "#F8FAFC"
        readonly property color messageBackground: "#1F2937"

        // Payment and customer accounts
        readonly property color paymentBorder: "#E2E8F0"
        readonly property color accountFill: "#E8F5E9"

        // Takeaway board
        readonly property color takeawayAccent: "#B6531E"
        readonly property color takeawayBorder: "#E6C7AE"
        readonly property color takeawayFill: "#FFF1E5"

        // Delivery board
        readonly property color deliveryAccent: "#176B87"
        readonly property color deliveryBorder: "#B8E1EA"
        readonly property color deliveryFill: "#EEF7FA"
        readonly property color deliverySelectedFill: "#DDF3FA"

        // Reservations
        readonly property color closedFill: "#E5E7EB"
        readonly property color reservedFill: "#EAF5EC"
        readonly property color reservationStatus: "#B7791F"
        readonly property color reservationBorder: "#E7CDA2"
        readonly property color highlightedReservationFill: "#F8FCF8"
        readonly property color reservationActionFill: "#E7F3E9"
        readonly property color reservationActionText: "#2F7A41"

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

        readonly property color snackBarBackground: text
        readonly property color snackBarText: onFilled
        readonly property int snackBarRadius: 14
    }

    // The colour of a chip or status tone the view models name; one rule for every board.
    function toneColor(tone) {
        switch (tone) {
        case "teal": case "waiting": return light.deliveryAccent
        case "amber": case "partial": return light.attention
        case "green": case "delivered": return light.settled
        case "red": return light.error
        case "blue": return light.info
        case "orange": return light.takeawayAccent
        default: return light.text
        }
    }
}
