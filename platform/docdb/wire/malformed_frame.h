#pragma once

#include "platform/docdb/cloud_error.h"

#include <QString>

namespace docdb::wire {

// How every reader of the wire refuses a frame: "invalid-argument", saying what is wrong.
[[noreturn]] inline void malformed(const QString &what)
{
    throw CloudError::store(codes::invalidArgument, QStringLiteral("Malformed frame: %1.").arg(what));
}

} // namespace docdb::wire
