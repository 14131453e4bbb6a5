#pragma once

#include "rules_world.h"

#include <QList>

#include <optional>
#include <ostream>

namespace rulestest {

// One line of the test table: who, what, where, with which data, and the expected answer.
struct RuleCase {
    enum class Op { Get, Query, Listed, Aggregate, Write };
    const char *name;
    const char *caller; // nullptr: signed out
    Op op;
    QString path; // a document, or the collection of a query
    std::optional<docdb::Map> before;
    std::optional<docdb::Map> after;
    QList<docdb::FieldFilter> filters;
    bool allowed;

    // The answer of the rules for this case in that world.
    bool evaluate(RulesWorld &world) const;
};

// gtest names a failing case by this.
void PrintTo(const RuleCase &c, std::ostream *out);

inline constexpr bool Allowed = true;
inline constexpr bool Refused = false;

// The stored document of the shared world, or an empty map.
docdb::Map stored(const QString &path);

RuleCase get(const char *name, const char *caller, const QString &path, bool allowed);
RuleCase query(const char *name, const char *caller, const QString &collection, bool allowed,
               QList<docdb::FieldFilter> filters = {});
// A document of a query answer (or pushed to a query listener) on its collection.
RuleCase listed(const char *name, const char *caller, const QString &path, bool allowed,
                QList<docdb::FieldFilter> filters = {});
// A count or sum over a query of the collection.
RuleCase aggregate(const char *name, const char *caller, const QString &collection, bool allowed,
                   QList<docdb::FieldFilter> filters = {});
RuleCase create(const char *name, const char *caller, const QString &path, const docdb::Map &after, bool allowed);
RuleCase update(const char *name, const char *caller, const QString &path, const docdb::Map &before,
                const docdb::Map &after, bool allowed);
// An update of the stored document with these keys merged in.
RuleCase change(const char *name, const char *caller, const QString &path, const docdb::Map &keys, bool allowed);
RuleCase remove(const char *name, const char *caller, const QString &path, bool allowed);

QList<RuleCase> accessCases();
QList<RuleCase> membershipCases();
QList<RuleCase> restaurantDataCases();

} // namespace rulestest
