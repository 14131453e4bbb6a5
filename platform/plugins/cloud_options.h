#pragma once

#include <QString>

namespace plugins {

// The cloud project options of a build, handed to the database plug-in at start.
struct CloudOptions {
    QString apiKey;
    QString appId;
    QString messagingSenderId;
    QString projectId;
    QString authDomain;
    QString storageBucket;
};

} // namespace plugins
