/*
 * Runs the check given at construction for one action and one session; the decision rests wholly
 * with that function.
 */
#include "sensitive_action_guard_service.h"

namespace orders {

QCoro::Task<RoomOrdersSensitiveActionGuardResult> SensitiveActionGuardService::evaluate(RoomOrdersSensitiveAction action,
                                                                                        QString tableId)
{
    auto check = m_check(action, std::move(tableId));
    co_return co_await check;
}

} // namespace orders
