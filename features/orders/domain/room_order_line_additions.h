#pragma once

#include "features/orders/domain/room_catalog_item_addition_request.h"
#include "features/orders/domain/room_order_line.h"

#include <QList>
#include <QString>

namespace orders {

// Articles put on a session, as pure changes of the stored lines. A line already sent
// is never grown: its extra articles go to a pending line.
class RoomOrderLineAdditions {
public:
    using Lines = QList<RoomOrderLine>;

    // The line a request makes when nothing pending can take it: fresh id, pending, a main course.
    static RoomOrderLine newLine(const RoomCatalogItemAdditionRequest &request);
    // Each request, in order, grows the first pending line it merges into (lines added
    // by earlier requests included) or appends its own line. Quantities of 0 or less are skipped.
    static Lines addCatalogItems(const Lines &lines, const QList<RoomCatalogItemAdditionRequest> &requests);
    // n more articles on the line: in place when pending, on a pending line when sent,
    // within what is still sent for a pending cancellation; other lines are kept.
    static Lines addQuantityToLine(const Lines &lines, const QString &lineId, qint64 quantity);

private:
    static bool mergesInto(const RoomOrderLine &line, const RoomCatalogItemAdditionRequest &request);
    static bool sameSupplement(const QList<RoomSelectedSupplement> &supplements,
                               const std::optional<RoomSelectedSupplement> &supplement);
};

} // namespace orders
