#include "order_session_counts.h"

namespace general_settings {

OrderSessionCounts countOrderSessions(const QList<orders::RoomTableState> &sessions)
{
    OrderSessionCounts counts;
    for (const auto &session : sessions) {
        counts.open += session.isOpen && !session.isClosed;
        if (session.isClosed) {
            ++counts.closed;
            counts.closedAmount += session.payableTotal();
        }
        for (const auto &line : session.lines)
            counts.pending += line.sendStatus == orders::RoomLineSendStatus::pending;
    }
    return counts;
}

} // namespace general_settings
