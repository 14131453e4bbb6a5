#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace core {

// The wait for an operation ran out of time; the operation itself may still end later.
class TimeoutError : public std::exception {
public:
    explicit TimeoutError(QString message) : m_message(std::move(message)), m_what(m_message.toUtf8()) {}
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

} // namespace core
