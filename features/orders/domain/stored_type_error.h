#pragma once

#include <QString>

#include <stdexcept>

namespace orders {

// A stored key holds a kind of value its reader cannot take (a text where a number
// or a list must be); the reading of the whole document fails with it.
class StoredTypeError : public std::runtime_error {
public:
    explicit StoredTypeError(const QString &key)
        : std::runtime_error(QStringLiteral("Type de valeur inattendu pour la cle \"%1\".").arg(key).toStdString()),
          m_key(key)
    {
    }

    const QString &key() const { return m_key; }

private:
    QString m_key{};
};

} // namespace orders
