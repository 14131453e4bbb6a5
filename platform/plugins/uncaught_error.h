#pragma once

#include <QString>

#include <functional>

namespace plugins {

// The process-wide hook through which platform layers report an error nobody
// awaits. Reports from other threads are delivered on the application's thread.
using UncaughtErrorHandler = std::function<void(const QString &errorText)>;

void setUncaughtErrorHandler(UncaughtErrorHandler handler);
void reportUncaughtError(const QString &errorText);

} // namespace plugins
