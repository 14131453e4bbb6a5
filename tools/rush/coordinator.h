#pragma once

#include <QStringList>

namespace rush {

// `orvanel_rush [run] ...`: the store, the printers, N devices, the faults, then the checker.
int runCoordinator(const QStringList &arguments);

} // namespace rush
