#pragma once

#include <QObject>
#include <QVariant>

namespace payment {

// The answer of one dialog shown by QML; an invalid value means dismissed.
class DialogReply : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool isFinished() const { return m_finished; }
    QVariant value() const { return m_value; }
    void finish(const QVariant &value)
    {
        if (m_finished)
            return;
        m_finished = true;
        m_value = value;
        emit finished();
    }

signals:
    void finished();

private:
    bool m_finished = false;
    QVariant m_value;
};

} // namespace payment
