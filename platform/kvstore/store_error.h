#pragma once

#include <QString>

#include <stdexcept>

namespace kvstore {

// A failure of the local store: bad box name, unreadable or corrupt box, failed write,
// value of a type the store cannot keep. The message is French and names the box.
class StoreError : public std::runtime_error {
public:
    explicit StoreError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }

    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace kvstore
