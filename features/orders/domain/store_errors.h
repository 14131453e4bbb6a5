#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace orders {

// A call made with an argument it cannot take; nothing was read or written.
class ArgumentError : public std::exception {
public:
    ArgumentError(QString name, QString message, QString value = {})
        : m_name(std::move(name)), m_message(std::move(message)), m_value(std::move(value)),
          m_what((m_name.isEmpty() ? m_message : m_name + QStringLiteral(": ") + m_message).toUtf8())
    {
    }
    const QString &name() const { return m_name; }
    const QString &message() const { return m_message; }
    const QString &value() const { return m_value; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_name;
    QString m_message;
    QString m_value;
    QByteArray m_what;
};

// The stored state forbids the operation ("room_order_already_exists").
class StateError : public std::exception {
public:
    explicit StateError(QString message) : m_message(std::move(message)), m_what(m_message.toUtf8()) {}
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

} // namespace orders
