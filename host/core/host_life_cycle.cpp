/*
 * Moves the window state forward only, ignoring out-of-order calls; destroyed() applies from any
 * state and leaves m_wasOpened, hence the exit code, unchanged.
 */
#include "host/core/host_life_cycle.h"

namespace host {

void HostLifeCycle::opened()
{
    if (m_state != HostWindowState::Constructed)
        return;
    m_state = HostWindowState::CreatedHidden;
    m_wasOpened = true;
}

bool HostLifeCycle::firstFrameDrawn()
{
    if (m_state != HostWindowState::CreatedHidden)
        return false;
    m_state = HostWindowState::Shown;
    return true;
}

void HostLifeCycle::destroyed()
{
    m_state = HostWindowState::Destroyed;
}

} // namespace host
