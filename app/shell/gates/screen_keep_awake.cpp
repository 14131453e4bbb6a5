#include "screen_keep_awake.h"

#include <QPointer>

namespace gates {

namespace {

// The screen is let go even when its keeper is already gone.
QCoro::Task<void> releaseScreen(std::shared_ptr<keepawake::KeepAwake> keepAwake)
{
    try {
        co_await keepAwake->toggle(false);
    } catch (...) {
    }
}

} // namespace

ScreenKeepAwake::ScreenKeepAwake(std::shared_ptr<keepawake::KeepAwake> keepAwake, QObject *parent)
    : QObject(parent), m_keepAwake(std::move(keepAwake))
{
}

ScreenKeepAwake::~ScreenKeepAwake()
{
    if (m_keepAwake && (m_applied || m_switching))
        releaseScreen(m_keepAwake);
}

void ScreenKeepAwake::set(bool enable)
{
    m_wanted = enable;
    if (!m_switching && m_keepAwake)
        apply();
}

QCoro::Task<void> ScreenKeepAwake::apply()
{
    const QPointer<ScreenKeepAwake> self(this);
    const auto keepAwake = m_keepAwake;
    m_switching = true;
    while (m_wanted != m_applied) {
        const bool target = m_wanted;
        try {
            co_await keepAwake->toggle(target);
        } catch (...) {
            // The recorded value stays, so the next change tries again.
            if (self)
                m_switching = false;
            co_return;
        }
        if (!self)
            co_return;
        m_applied = target;
    }
    m_switching = false;
}

} // namespace gates
