#pragma once

#include "features/orders/domain/room_order_line.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace orders {

// Corrections of lines already on a session, as pure changes of the stored lines.
// A target that is missing, or of a kind the change does not touch, is kept as it is.
// New lines get fresh ids and start pending.
class RoomOrderLineCorrections {
public:
    using Lines = QList<RoomOrderLine>;
    using Transform = std::function<RoomOrderLine(const RoomOrderLine &)>;

    struct Cancellation {
        Lines lines;
        // 0 when nothing sent was left to cancel.
        qint64 cancelled = 0;
    };

    static Lines removeLine(const Lines &lines, const QString &lineId);
    static Lines decrementLine(const Lines &lines, const QString &lineId);
    // `line` is the caller's copy of a sent product line: it names the product and
    // gives the fields of a new cancellation; the quantities are counted on `lines`.
    static Cancellation cancelSentLine(const Lines &lines, qint64 quantity, const RoomOrderLine &line);
    static Lines setLineQuantity(const Lines &lines, const QString &lineId, qint64 quantity);
    // Applies to product lines only.
    static Lines updateLine(const Lines &lines, const QString &lineId, const Transform &transform);
    static Lines setLineNote(const Lines &lines, const QString &lineId, const QString &note,
                             std::optional<qint64> applyQuantity);
    static Lines adjustIngredientsOnLine(const Lines &lines, const QString &lineId,
                                         const QList<RoomIngredientAdjustment> &adjustments, qint64 applyQuantity);

    // Puts n more articles of a sent line on a pending line: grows the first pending line
    // of `built` that groups with them, or appends a pending copy of `sent`.
    static void addPendingArticles(Lines &built, const RoomOrderLine &sent, qint64 quantity);

private:
    static bool canShareProductIdentity(const RoomOrderLine &a, const RoomOrderLine &b);
    static void growFirstGroupingPendingOrAppend(Lines &lines, const RoomOrderLine &extra);
};

} // namespace orders
