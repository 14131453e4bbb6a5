/*
 * Builds the cases and puts each one to the rules. The builder functions fill in the operation and
 * the before and after states, and evaluate turns them into the one rules call that fits the
 * operation, passing the lookup of the given world along. Cases that need a stored document as
 * their before state copy it from a shared constant world, which the same constructor fills as the
 * world a test evaluates against, so the two agree.
 */
#include "rule_cases.h"

namespace rulestest {

namespace {

// Built on first use and then kept, so making hundreds of cases doesn't fill a new world each
// time.
const RulesWorld &sharedWorld()
{
    static const RulesWorld world;
    return world;
}

} // namespace

// A missing path gives an empty map and not "no document", so change and remove on it still
// present an existing document to the rules.
docdb::Map stored(const QString &path)
{
    return sharedWorld().lookup.documents.value(path);
}

bool RuleCase::evaluate(RulesWorld &world) const
{
    const auto who = caller ? RulesWorld::as(QString::fromLatin1(caller)) : std::nullopt;
    // Drops the last segment: "restaurants/restaurantA/staff/sam" becomes
    // "restaurants/restaurantA/staff". Only Listed needs it, as query paths already name a
    // collection.
    const QString collection = path.section(QLatin1Char('/'), 0, -2);
    switch (op) {
    case Op::Get: {
        // A before state set on the case wins over the world's document, though get() leaves it
        // empty. With neither, the rules receive a missing document, marked by 0 and no data.
        const auto data = before ? before : world.lookup.documents.contains(path)
                ? std::optional(world.lookup.documents.value(path)) : std::nullopt;
        return world.rules.allowsRead(who, server::StoredDocument{path, data ? 1 : 0, data}, world.lookup);
    }
    case Op::Query:
        return world.rules.allowsQuery(who, docdb::Query{path, filters}, world.lookup);
    case Op::Aggregate:
        return world.rules.allowsAggregate(who, docdb::Query{path, filters}, world.lookup);
    case Op::Listed: {
        const auto data = world.lookup.documents.contains(path) ? std::optional(world.lookup.documents.value(path))
                                                                 : std::nullopt;
        return world.rules.allowsQueryDocument(who, docdb::Query{collection, filters},
                                               server::StoredDocument{path, data ? 1 : 0, data}, world.lookup);
    }
    case Op::Write:
        return world.rules.allowsWrite(who, server::PlannedWrite{path, before, after}, world.lookup);
    }
    // Reached only if op holds none of the listed values; such a case counts as refused.
    return false;
}

void PrintTo(const RuleCase &c, std::ostream *out)
{
    *out << c.name << " (" << (c.caller ? c.caller : "signed out") << " on " << c.path.toStdString() << ")";
}

RuleCase get(const char *name, const char *caller, const QString &path, bool allowed)
{
    return {name, caller, RuleCase::Op::Get, path, std::nullopt, std::nullopt, {}, allowed};
}

RuleCase query(const char *name, const char *caller, const QString &collection, bool allowed,
               QList<docdb::FieldFilter> filters)
{
    return {name, caller, RuleCase::Op::Query, collection, std::nullopt, std::nullopt, std::move(filters), allowed};
}

RuleCase listed(const char *name, const char *caller, const QString &path, bool allowed,
                QList<docdb::FieldFilter> filters)
{
    return {name, caller, RuleCase::Op::Listed, path, std::nullopt, std::nullopt, std::move(filters), allowed};
}

RuleCase aggregate(const char *name, const char *caller, const QString &collection, bool allowed,
                   QList<docdb::FieldFilter> filters)
{
    return {name, caller, RuleCase::Op::Aggregate, collection, std::nullopt, std::nullopt, std::move(filters), allowed};
}

// No before state means that the document is new. The world isn't consulted, so this holds even
// for a path it stores.
RuleCase create(const char *name, const char *caller, const QString &path, const docdb::Map &after, bool allowed)
{
    return {name, caller, RuleCase::Op::Write, path, std::nullopt, after, {}, allowed};
}

RuleCase update(const char *name, const char *caller, const QString &path, const docdb::Map &before,
                const docdb::Map &after, bool allowed)
{
    return {name, caller, RuleCase::Op::Write, path, before, after, {}, allowed};
}

RuleCase change(const char *name, const char *caller, const QString &path, const docdb::Map &keys, bool allowed)
{
    // Read when the case is built, so later changes to a test's own world don't reach it.
    const docdb::Map before = stored(path);
    docdb::Map after = before;
    after.insert(keys);
    return update(name, caller, path, before, after, allowed);
}

// A before state without an after state stands for a deletion.
RuleCase remove(const char *name, const char *caller, const QString &path, bool allowed)
{
    return {name, caller, RuleCase::Op::Write, path, stored(path), std::nullopt, {}, allowed};
}

} // namespace rulestest
