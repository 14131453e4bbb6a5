#pragma once

#include <QCoro/QCoroTask>

namespace keepawake {

// Keeps the screen from dimming or locking while enabled.
class KeepAwake {
public:
    virtual ~KeepAwake() = default;

    // Fails (throws) when the system refused; the caller may try again later.
    virtual QCoro::Task<void> toggle(bool enable) = 0;
};

// For systems without a facility: always succeeds, does nothing.
class NoKeepAwake final : public KeepAwake {
public:
    QCoro::Task<void> toggle(bool enable) override;
};

} // namespace keepawake
