#pragma once

#include "support/fake_clock.h"

#include <QDateTime>

#include <functional>
#include <memory>

namespace catalogtest {

// Where the catalog tests' clock starts; milliseconds included, as a device writes them.
inline const QDateTime kCatalogClockStart(QDate(2026, 3, 14), QTime(19, 5, 33, 120));

// The clock as the repositories and controllers take it.
inline std::function<QDateTime()> nowOf(std::shared_ptr<core::FakeClock> clock)
{
    return [clock = std::move(clock)] { return clock->now(); };
}

} // namespace catalogtest
