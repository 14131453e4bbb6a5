#pragma once

#include "features/workspace/domain/ticket_detail_controls.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace workspace {

// The kinds the tickets workspace's views pass its model: the detail panel's buttons.
namespace TicketKinds {
Q_NAMESPACE
QML_ELEMENT

// The panel's buttons, in the order and with the values of `TicketAction`.
enum class Action {
    None,
    PrintPreview,
    Share,
    PrintNote,
    PrintDuplicateNote,
    PrintBar,
    PrintKitchen,
    MarkPaid,
    MarkUnpaid,
    OpenDiscount,
    ClearDiscount,
    OpenCashDrawer,
    RetryFailed,
    RetryFailedNote,
    RetryFailedBar,
    RetryFailedKitchen,
    Reopen,
    Duplicate,
};
Q_ENUM_NS(Action)

static_assert(int(Action::MarkPaid) == int(TicketAction::markPaid) &&
              int(Action::Duplicate) == int(TicketAction::duplicate));

inline TicketAction toDomain(Action action)
{
    return TicketAction(int(action));
}

} // namespace TicketKinds

} // namespace workspace
