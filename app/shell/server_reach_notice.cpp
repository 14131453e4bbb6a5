/*
 * Turns reach reports into a notice that appears late and clears at once.
 */
#include "server_reach_notice.h"

#include "core/session/server_reach_provider.h"

namespace shell {

void ServerReachNotice::follow(state::ProviderContainer &container)
{
    m_timers = container.read(core::timerFactoryProvider);
    m_reachSubscription = container.listen(
        core::serverReachProvider,
        [this](const state::AsyncValue<bool> &reached) {
            // A loading or failed report changes nothing.
            if (reached.hasValue())
                onServerReach(reached.value());
        },
        true);
}

void ServerReachNotice::onServerReach(bool reached)
{
    if (reached) {
        m_outOfReachTimer.cancel();
        setOutOfReach(false);
        return;
    }
    // Repeated losses do not restart the wait: reports of false at 0 s and 3 s still show the
    // notice at 4 s.
    if (m_outOfReach || m_outOfReachTimer.isActive())
        return;
    m_outOfReachTimer = m_timers->singleShot(outOfReachDelay, [this] { setOutOfReach(true); });
}

void ServerReachNotice::setOutOfReach(bool outOfReach)
{
    if (outOfReach == m_outOfReach)
        return;
    m_outOfReach = outOfReach;
    emit outOfReachChanged();
}

} // namespace shell
