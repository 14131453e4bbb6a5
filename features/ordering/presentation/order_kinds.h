#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace orders {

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

} // namespace OrderKinds

} // namespace orders
