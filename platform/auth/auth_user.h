#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace auth {

// The signed-in account as the application sees it.
struct AuthUser {
    QString uid;
    std::optional<QString> email;
    std::optional<QString> displayName;
    bool emailVerified = false;
    QStringList providerIds;

    friend bool operator==(const AuthUser &, const AuthUser &) = default;
};

} // namespace auth
