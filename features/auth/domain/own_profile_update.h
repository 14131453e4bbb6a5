#pragma once

#include <QString>

namespace auth {

// What a signed-in user may change of their own staff profile.
struct OwnProfileUpdate {
    QString displayName;
    QString jobTitle;
    QString phone;
    QString username;
};

} // namespace auth
