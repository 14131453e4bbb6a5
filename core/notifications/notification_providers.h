#pragma once

#include "push_messaging.h"
#include "push_notification_service.h"

#include "platform/state/provider.h"

#include <memory>

namespace notifications {

// The desktop client unless the host gives another.
extern const state::Provider<std::shared_ptr<PushMessaging>> pushMessagingProvider;

} // namespace notifications
