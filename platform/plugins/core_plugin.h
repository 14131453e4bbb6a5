#pragma once

#include "platform/plugins/cloud_options.h"

#include <QString>

namespace plugins {

// The build's cloud options and this installation's local data folder.
class CorePlugin {
public:
    CorePlugin(CloudOptions options, QString dataDir)
        : m_options(std::move(options)), m_dataDir(std::move(dataDir))
    {
    }

    const CloudOptions &options() const { return m_options; }
    const QString &dataDir() const { return m_dataDir; }

private:
    CloudOptions m_options;
    QString m_dataDir;
};

} // namespace plugins
