#pragma once

#include <QStringList>

namespace rush {

// `orvanel_rush device ...`: one device process, run by the coordinator.
int runDevice(const QStringList &arguments);

} // namespace rush
