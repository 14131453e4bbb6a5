#pragma once

#include "features/printing/domain/print_time.h"

#include "platform/docdb/value.h"

#include <QString>

namespace printing {

// A device of the restaurant as its presence document reads back.
struct NetworkDevicePresence {
    static constexpr qint64 aliveWindowMicros = 45 * kMicrosPerSecond;

    QString deviceId;
    QString deviceLabel;
    QString userName;
    Instant updatedAt{};
    QString appVersionName;
    int appBuildNumber = 0;

    // A missing, pending or unreadable time reads as the epoch. Throws
    // orders::StoredTypeError for a build number that is not a number or a model
    // that is not a text.
    static NetworkDevicePresence fromMap(const docdb::Map &map);
    // Heard from in the last 45 seconds (inclusive), or stamped in the future.
    bool isAlive(Instant now) const { return now.micros - updatedAt.micros <= aliveWindowMicros; }

    friend bool operator==(const NetworkDevicePresence &, const NetworkDevicePresence &) = default;
};

} // namespace printing
