/*
 * Holds the process-wide list of backend factories and looks one up by exact name, returning null
 * when none matches.
 */
#include "backend_factory.h"

namespace conformance {

std::vector<std::shared_ptr<BackendFactory>> &registeredBackends()
{
    // Built on first call, so registrations in other files may run in any static initialization
    // order.
    static std::vector<std::shared_ptr<BackendFactory>> backends;
    return backends;
}

std::shared_ptr<BackendFactory> backendNamed(const QString &name)
{
    for (const auto &factory : registeredBackends()) {
        if (factory->name() == name)
            return factory;
    }
    return nullptr;
}

} // namespace conformance
