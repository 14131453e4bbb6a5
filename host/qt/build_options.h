#pragma once

#include "platform/plugins/cloud_options.h"

namespace host {

// The cloud project options of this build. The embedded and PostgreSQL backends
// need no cloud project, so these are fixed placeholders, not credentials.
inline plugins::CloudOptions buildCloudOptions()
{
    return plugins::CloudOptions{
        .apiKey = QStringLiteral("orvanel-local-build"),
        .appId = QStringLiteral("1:000000000000:desktop:orvanel-pos"),
        .messagingSenderId = QStringLiteral("000000000000"),
        .projectId = QStringLiteral("orvanel-pos-local"),
        .authDomain = QStringLiteral("orvanel-pos-local.localhost"),
        .storageBucket = QStringLiteral("orvanel-pos-local.localhost"),
    };
}

} // namespace host
