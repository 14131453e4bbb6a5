/*
 * Forwards the push and pop requests of one chosen navigator key as this object's own signals.
 * Switching drops both old connections first, so requests never arrive from two keys, and None
 * leaves the host unconnected.
 */
#include "navigator_host.h"

#include "core/widgets/navigation/navigator_key.h"

namespace shell {

void NavigatorHost::setNavigator(Navigator navigator)
{
    if (navigator == m_navigator)
        return;
    m_navigator = navigator;
    disconnect(m_connection);
    disconnect(m_popConnection);
    if (navigator != None) {
        auto &key = navigator == Root ? navigation::appRootNavigatorKey() : navigation::appShellNavigatorKey();
        m_connection = connect(&key, &navigation::NavigatorKey::pushRequested, this, &NavigatorHost::pushRequested);
        m_popConnection = connect(&key, &navigation::NavigatorKey::popRequested, this, &NavigatorHost::popRequested);
    }
    emit navigatorChanged();
}

} // namespace shell
