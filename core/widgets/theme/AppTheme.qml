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
        readonly property color textOnFilled: "#FFFFFF"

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
        // The tickets workspace's status accents: green, amber, red, blue, slate, discount green,
        // plum and grey.
        readonly property var ticketAccents: ["#1F7A4D", "#B54708", "#B42318", "#175CD3", "#475467", "#236B45",
                                              "#9E3D64", "#667085"]
        // A customer's balance by its tone: none, owed (red), in credit (green).
        readonly property var balanceTones: ["transparent", "#D32F2F", "#388E3C"]
        // The cash sheet's banknotes (5 to 500 EUR) then coins (0.10 to 2 EUR), and their
        // labels: white on the darker ones.
        readonly property var cashFills: ["#8FA7B3", "#E06F7F", "#5BAE7A", "#D29A3A", "#6EAD98", "#E0B45B",
                                          "#9D7AC3", "#C08A45", "#C08A45", "#C08A45", "#D8B35D", "#D8B35D"]
        readonly property var cashInks: ["white", "white", "white", "white", "white", "#111827",
                                         "white", "white", "white", "white", "#111827", "#111827"]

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
        // A reservation's status, in its order: planned (amber), arrived (green), cancelled (red).
        readonly property var reservationStatusTones: ["#B7791F", "#0F5C2E", "#C62828"]
        // The agenda header's four figures: planned reservations, their covers, lunch, dinner.
        readonly property var agendaMetricTones: ["#B7791F", "#1E2430", "#0F5C2E", "#345C9C"]

        // Alone in one screen each
        readonly property color alert: "#B42318"
        readonly property color sheetHandle: "#D0D5DD"
        readonly property color headingText: "#101828"
        readonly property color errorContainer: "#FFDAD6"
        readonly property color errorContainerText: "#410002"
        readonly property color errorBannerFill: "#F9DEDC"
        readonly property color errorBannerText: "#B3261E"
        readonly property color noticeFill: "#E3F2FD"
        readonly property color summaryFill: "#EEF2F6"
        readonly property color neutralStatus: "#607D8B"
        readonly property color paperBorder: "#D0D4DA"
        readonly property color receiptInk: "#000000"
        readonly property color receiptFill: "#FAFAF7"
        readonly property color calendarSummaryFill: "#F7F8F6"
        readonly property color reservationNeutralFill: "#E8EEF3"
        readonly property color reservationNeutralText: "#37474F"
        readonly property color reservationCancelFill: "#F9ECEC"
        readonly property color reservationCancelText: "#C93F3F"
        readonly property color accountText: "#1B5E20"
        readonly property color accountPrimaryFill: "#C8E6C9"
        readonly property color accountBorder: "#81C784"
        readonly property color creditFill: "#D1FAE5"
        readonly property color creditText: "#047857"
        readonly property color debitFill: "#FFE4E6"
        readonly property color debitText: "#BE123C"
        readonly property color infoBorder: "#84CAFF"
        readonly property color editFill: "#F4EBFF"
        readonly property color editText: "#6941C6"
        readonly property color addFill: "#DCFAE6"
        readonly property color addText: "#067647"
        readonly property color selectedFill: "#EFF6FF"
        readonly property color selectedChipFill: "#DDEFE4"
        readonly property color settledFill: "#E7F4EC"
        readonly property color quietPanelFill: "#F9FAFB"
        readonly property color matchFill: "#FFF4ED"
        readonly property color takeawayBadgeFill: "#F7E3D3"
        readonly property color takeawayPanelFill: "#F6E7DA"
        readonly property color scheduledBadgeFill: "#D1E9FF"
        readonly property color tickedLineFill: "#E5F6FB"
        readonly property color paymentTileAccent: "#0F6B3A"
        readonly property color paymentTileFill: "#EAF7EF"
        readonly property color paymentTileBorder: "#B9E1C6"
        readonly property color paymentTileText: "#0B5B31"
        readonly property color discountTileAccent: "#C2410C"
        readonly property color discountTileFill: "#FFF1E8"
        readonly property color discountTileBorder: "#F8C7A7"
        readonly property color neutralTileAccent: "#1D4ED8"
        readonly property color neutralTileFill: "#EAF2FF"
        readonly property color neutralTileBorder: "#BFD3FF"
        readonly property color neutralTileText: "#1E40AF"
        readonly property color disabledTileFill: "#F1F5F9"
        readonly property color disabledTileText: "#94A3B8"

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
        readonly property color snackBarText: textOnFilled
        readonly property int snackBarRadius: 14
    }

    // The colour of a chip or status tone the view models name; one rule for every board.
    function toneColor(tone) {
        switch (tone) {
        case "teal": case "waiting": return light.deliveryAccent
        case "amber": case "partial": return light.attention
        case "green": case "delivered": return light.settled
        case "red": return light.alert
        case "blue": return light.info
        case "orange": return light.takeawayAccent
        default: return light.text
        }
    }
}
