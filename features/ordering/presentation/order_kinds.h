#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace ordering {

// The kinds the order screens' flows and their views pass each other: the sheet or dialog
// a flow waits on, and the print menu entry or session bar button chosen.
namespace OrderKinds {
Q_NAMESPACE
QML_ELEMENT

enum class Overlay {
    ManualQuantity,
    RandomPrice,
    MandatorySupplement,
    ApplySupplementCount,
    ConfirmExit,
    YesNo,
    ScheduledPrintChange,
    ProductionSchedule,
    SelectTable,
    Covers,
    TextInput,
    LineQuickActions,
    ConfirmDecrease,
    LineActions,
    QuickNote,
    ManualNote,
    ApplyNoteCount,
    ManageSupplements,
    CreateCorrection,
    Ingredients,
};
Q_ENUM_NS(Overlay)

enum class PrintMenuAction {
    ClaimSuite,
    PrintScheduledNow,
    RetryBar,
    RetryKitchen,
    SendBar,
    SendKitchen,
    PrintNote,
    PrintDuplicate,
};
Q_ENUM_NS(PrintMenuAction)

enum class SessionAction {
    CloseToCashRegister,
    Clear,
    CustomerName,
    CustomerPhone,
    DeliveryTime,
    DeliveryDate,
    TableNote,
    Attach,
    SetCovers,
    EndOfOrder,
};
Q_ENUM_NS(SessionAction)

// What the article picker shows: the catalogue loading, a message in place of it
// ("Catalogue" in the app bar), a category's articles or the search results.
enum class PickerState {
    PickerLoading,
    PickerMessage,
    PickerBrowsing,
    PickerSearching,
};
Q_ENUM_NS(PickerState)

// What the picker's body shows, for the category or the search.
enum class PickerBody {
    BodyLoading,
    BodyMessage,
    BodyList,
};
Q_ENUM_NS(PickerBody)

// The tone of a header chip.
enum class ChipTone {
    Neutral,
    Warning,
    Accent,
};
Q_ENUM_NS(ChipTone)

// The tone of a line's card: a correction still to send, a correction sent, a line being
// printed, a line whose production print is scheduled, or none of these.
enum class LineTone {
    Plain,
    Pending,
    Printing,
    Correction,
    CorrectionToSend,
};
Q_ENUM_NS(LineTone)

} // namespace OrderKinds

} // namespace ordering
