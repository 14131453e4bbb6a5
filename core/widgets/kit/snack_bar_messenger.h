#pragma once

#include "core/time/timer_factory.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <chrono>

namespace kit {

// The queue of transient snack bars of the application: one message on screen at a time,
// each for four seconds, the next one after it.
class SnackBarMessenger : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Read it from PageKit.messenger(scope)")
    Q_PROPERTY(QString currentMessage READ currentMessage NOTIFY currentMessageChanged)
    Q_PROPERTY(bool showing READ showing NOTIFY currentMessageChanged)

public:
    static constexpr std::chrono::milliseconds displayTime{4000};

    explicit SnackBarMessenger(core::TimerFactory &timers, QObject *parent = nullptr);

    Q_INVOKABLE void show(const QString &message);
    // Takes the message on screen away at once; the next one waiting takes its place.
    Q_INVOKABLE void hideCurrent();

    QString currentMessage() const { return m_current; }
    bool showing() const { return m_showing; }
    // Messages waiting behind the one on screen.
    QStringList queued() const { return m_queue; }

signals:
    void currentMessageChanged();

private:
    void showNext();

    core::TimerFactory &m_timers;
    core::Timer m_timer;
    QStringList m_queue;
    QString m_current;
    bool m_showing = false;
};

} // namespace kit
