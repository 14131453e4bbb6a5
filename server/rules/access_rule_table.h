#pragma once

#include "path_pattern.h"
#include "rule_context.h"

#include <QList>

namespace server::rules {

using Condition = bool (*)(const RuleContext &);

// One row of the table: the documents of one path pattern and who may do what with them.
struct AccessRule {
    PathPattern pattern;
    Condition read;   // get, document listener
    Condition list;   // whether a query on the collection may run (no document at hand)
    Condition listed; // each document of a query answer or pushed to a query listener
    Condition create;
    Condition update;
    Condition remove;
};

// The reviewed table (access_rule_table.cpp); a path no row matches is refused.
const QList<AccessRule> &accessRuleTable();

} // namespace server::rules
