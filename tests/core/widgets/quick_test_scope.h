#pragma once

#include "core/widgets/view_model/provider_scope.h"

#include <QQmlEngine>

#include <functional>

namespace testsupport {

// A provider scope for page tests, reachable in QML as the singleton TestScope of module
// Orvanel.TestScope. The container is left to the end of the process, after the engine.
inline void registerTestScope(const std::function<void(state::ProviderContainer &)> &overrides)
{
    static auto *container = new state::ProviderContainer();
    static auto *scope = new view_model::ProviderScope(*container);
    static const bool once = [&] {
        overrides(*container);
        qmlRegisterSingletonInstance("Orvanel.TestScope", 1, 0, "TestScope", scope);
        return true;
    }();
    Q_UNUSED(once);
}

} // namespace testsupport
