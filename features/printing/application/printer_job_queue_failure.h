#pragma once

#include "platform/docdb/cloud_error.h"

#include <QString>

#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <typeinfo>

namespace printing {

// For the log: what a caught failure says.
inline QString describeFailure(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("erreur inconnue");
    }
}

// The readable type of a caught failure, named in the message of an entry that failed.
inline QString failureTypeName(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        const char *mangled = typeid(e).name();
        int status = 0;
        char *readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
        const QString name = QString::fromLatin1(status == 0 && readable ? readable : mangled);
        std::free(readable);
        return name;
    } catch (...) {
        return QStringLiteral("unknown");
    }
}

// The store could not be reached or could not say whether a write went through: a fault of
// the link, not of the entry being attempted.
inline bool isStoreOutOfReach(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const docdb::CloudError &e) {
        return e.code() == docdb::codes::unavailable || e.code() == docdb::codes::unknown
            || e.code() == docdb::codes::deadlineExceeded;
    } catch (...) {
        return false;
    }
}

} // namespace printing
