#pragma once

#include "room_order_actions_core.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace orders {

// The ticket discount of a session, as an amount or a percent of its total.
class DiscountActions {
public:
    explicit DiscountActions(std::shared_ptr<RoomOrderController> controller);

    // The amount is kept within 0 and the session's total; 0 clears the discount. The parts
    // of it given on articles replace the stored ones (none: all of it is on the ticket).
    QCoro::Task<QString> applyDiscountAmount(QString tableId, std::optional<QString> label, double amount,
                                             QList<ArticleDiscount> onArticles = {});
    // The percent is kept within 0 and maxPercent; stored as its amount.
    QCoro::Task<QString> applyDiscountPercent(QString tableId, double maxPercent, double percent,
                                              std::optional<QString> label = std::nullopt);
    QCoro::Task<QString> clearDiscount(QString tableId);

private:
    RoomOrderActionsCore m_core;
};

} // namespace orders
