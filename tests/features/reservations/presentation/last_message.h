#pragma once

#include "core/widgets/kit/page_kit.h"

namespace reservationstest {

// The latest snack bar message of a scope: queued behind the one on screen, or on screen.
inline QString lastMessage(QObject *scope)
{
    auto *messenger = kit::messengerOf(scope);
    return messenger->queued().isEmpty() ? messenger->currentMessage() : messenger->queued().last();
}

} // namespace reservationstest
