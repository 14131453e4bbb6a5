#pragma once

#include "core/time/timer_factory.h"

#include <QCoro/QCoroTask>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>

namespace general_settings {

// How a package download is bounded.
struct UpdateDownloadSettings {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    std::shared_ptr<core::TimerFactory> timers;
    std::chrono::milliseconds connectTimeout{12'000};
    std::chrono::milliseconds headTimeout{30'000};
    std::chrono::milliseconds idleTimeout{60'000};
};

// Streams an https resource into `targetPath`: only a 200 answer of at most `maxBytes` bytes,
// following redirects to https only, lands there (written under a unique name and renamed at
// the end); any failure leaves nothing behind and gives false.
QCoro::Task<bool> downloadUpdatePackage(QString targetPath, QUrl url, qint64 maxBytes, UpdateDownloadSettings settings);

} // namespace general_settings
