/*
 * Defines the provider that builds the shared push-messaging client, without reading any other
 * provider.
 */
#include "notification_providers.h"

namespace notifications {

const state::Provider<std::shared_ptr<PushMessaging>> pushMessagingProvider(
    QStringLiteral("pushMessagingProvider"),
    [](state::Ref &) -> std::shared_ptr<PushMessaging> { return std::make_shared<DesktopPushMessaging>(); });

} // namespace notifications
