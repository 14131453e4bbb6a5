/*
 * Turns page requests into signals, so the caller never touches a view. A push or pop has an
 * effect only if a navigator is connected to that key when it is emitted; nothing is queued for
 * later.
 */
#include "navigator_key.h"

#include <utility>

namespace navigation {

NavigatorKey::NavigatorKey(QString debugLabel, QObject *parent) : QObject(parent), m_debugLabel(std::move(debugLabel))
{
}

void NavigatorKey::push(const QVariant &page, const QVariantMap &properties)
{
    emit pushRequested(page, properties);
}

NavigatorKey &appRootNavigatorKey()
{
    static auto *key = new NavigatorKey(QStringLiteral("appRootNavigator"));
    return *key;
}

NavigatorKey &appShellNavigatorKey()
{
    static auto *key = new NavigatorKey(QStringLiteral("appShellNavigator"));
    return *key;
}

void NavigatorKey::maybePop()
{
    emit popRequested();
}

} // namespace navigation
