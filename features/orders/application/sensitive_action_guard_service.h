#pragma once

#include "features/orders/domain/room_orders_guards.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace orders {

// Answers, just before a payment, a reopening or a final receipt, whether the
// action is still safe on the freshly read session.
class SensitiveActionGuardService {
public:
    using Check = std::function<QCoro::Task<RoomOrdersSensitiveActionGuardResult>(RoomOrdersSensitiveAction action,
                                                                                  QString tableId)>;

    explicit SensitiveActionGuardService(Check check) : m_check(std::move(check)) {}

    QCoro::Task<RoomOrdersSensitiveActionGuardResult> evaluate(RoomOrdersSensitiveAction action, QString tableId);

private:
    Check m_check;
};

} // namespace orders
