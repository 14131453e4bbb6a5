#pragma once

#include <QHostAddress>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

namespace load {

// One way a hostile device hits the document server, run on a thread of its own so that
// the honest device's figures measure the server, not the generator.
class Flood : public QObject {
public:
    // Starts on the flood's thread; it goes on until the flood is deleted.
    virtual void start() = 0;
    // What it did, for the report (read on its thread).
    virtual QString tally() const = 0;
};

// 127.0.0.n: each hostile device comes from loopback addresses of its own, away from the
// honest device's 127.0.0.1 (the server bounds some things per address).
inline QHostAddress loopbackAddress(int n)
{
    return QHostAddress(QStringLiteral("127.0.0.%1").arg(n));
}

// An object made, run and deleted on a thread of its own (a flood, the honest device).
template <typename T>
class ObjectThread {
public:
    explicit ObjectThread(std::function<T *()> make)
    {
        m_thread.start();
        m_anchor.moveToThread(&m_thread);
        QMetaObject::invokeMethod(&m_anchor, [this, make = std::move(make)] {
            m_object = make();
            m_object.load()->start();
        });
    }
    ~ObjectThread() { stop([](T &) {}); }
    // Runs `last` with the object on its thread, then deletes it (its connections close
    // with it) and ends the thread.
    void stop(const std::function<void(T &)> &last)
    {
        if (!m_thread.isRunning())
            return;
        QMetaObject::invokeMethod(
            &m_anchor,
            [this, &last] {
                last(*m_object.load());
                delete m_object.exchange(nullptr);
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    // Once made (null before); only what T allows from any thread.
    const T *object() const { return m_object.load(); }

private:
    QThread m_thread;
    QObject m_anchor;
    std::atomic<T *> m_object{nullptr};
};

} // namespace load
