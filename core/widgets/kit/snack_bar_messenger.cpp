/*
 * Keeps waiting messages in a list and moves it on through showNext, which a new message, a
 * dismissal and the timer share.
 */
#include "snack_bar_messenger.h"

namespace kit {

SnackBarMessenger::SnackBarMessenger(core::TimerFactory &timers, QObject *parent) : QObject(parent), m_timers(timers)
{
}

void SnackBarMessenger::show(const QString &message)
{
    m_queue.append(message);
    // While a message is on screen the new one only waits; showNext will reach it.
    if (!m_showing)
        showNext();
}

void SnackBarMessenger::hideCurrent()
{
    if (m_showing)
        showNext();
}

void SnackBarMessenger::showNext()
{
    if (m_queue.isEmpty()) {
        m_showing = false;
        m_current.clear();
        m_timer = {};
        emit currentMessageChanged();
        return;
    }
    m_current = m_queue.takeFirst();
    m_showing = true;
    m_timer = m_timers.singleShot(displayTime, [this] { showNext(); });
    emit currentMessageChanged();
}

} // namespace kit
