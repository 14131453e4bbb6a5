#pragma once

#include "platform/keepawake/keep_awake.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <memory>

namespace gates {

// Keeps the screen on or lets it go, one switch at a time: what is asked during a switch is
// applied after it, and a refused switch keeps the recorded value, so the next change tries
// again. The screen is let go when this goes.
class ScreenKeepAwake : public QObject {
public:
    explicit ScreenKeepAwake(std::shared_ptr<keepawake::KeepAwake> keepAwake, QObject *parent = nullptr);
    ~ScreenKeepAwake() override;

    void set(bool enable);
    bool applied() const { return m_applied; }

private:
    QCoro::Task<void> apply();

    std::shared_ptr<keepawake::KeepAwake> m_keepAwake;
    bool m_applied = false;
    // The value last asked for.
    bool m_wanted = false;
    bool m_switching = false;
};

} // namespace gates
