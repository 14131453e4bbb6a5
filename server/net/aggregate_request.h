#pragma once

#include "access_policy.h"

#include <QByteArray>
#include <QCborMap>

#include <optional>

namespace server {
class DocumentDatabase;
}

namespace server::net {

// "aggregate": {"query", "sums"} -> the "ok" value {"count", "sums"} as CBOR, computed in the
// database. Refused ("permission-denied") unless the policy allows an aggregate of that query;
// malformed arguments are "invalid-argument".
QByteArray aggregateRequest(DocumentDatabase &database, const AccessPolicy &policy,
                            const std::optional<rules::Caller> &caller, const QCborMap &arguments);

} // namespace server::net
