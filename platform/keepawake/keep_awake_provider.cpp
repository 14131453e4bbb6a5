/*
 * Defines the provider; its factory ignores the Ref and lets createSystemKeepAwake choose the
 * implementation.
 */
#include "keep_awake_provider.h"

#include "screen_saver_keep_awake.h"

namespace keepawake {

const state::Provider<std::shared_ptr<KeepAwake>> keepAwakeProvider(
    QStringLiteral("keepAwakeProvider"), [](state::Ref &) { return createSystemKeepAwake(); });

} // namespace keepawake
