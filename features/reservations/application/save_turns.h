#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

namespace reservations {

// Hands out turns in call order, so that saves run one after another.
class SaveTurns : public QObject {
    Q_OBJECT
public:
    // Resumes when every earlier turn has been released.
    QCoro::Task<void> take();
    void release();
    // A turn is taken or waiting.
    bool busy() const { return m_serving != m_next; }

signals:
    void advanced();

private:
    quint64 m_next = 0;
    quint64 m_serving = 0;
};

} // namespace reservations
