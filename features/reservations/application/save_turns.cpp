/*
 * Works as a ticket queue: take() waits until m_serving reaches its number, and each release()
 * moves m_serving on by one.
 */
#include "save_turns.h"

#include <QCoroSignal>
#include <QPointer>

namespace reservations {

QCoro::Task<void> SaveTurns::take()
{
    const quint64 ticket = m_next++;
    while (m_serving != ticket)
        co_await qCoro(this, &SaveTurns::advanced);
}

void SaveTurns::release()
{
    ++m_serving;
    emit advanced();
}

} // namespace reservations
