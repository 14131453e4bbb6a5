#include "access_policy.h"

namespace server::net {

namespace {

#ifdef ORVANEL_SERVER_WITHOUT_RULES
class RulesPolicy final : public AccessPolicy {
public:
    bool allowsRead(const std::optional<rules::Caller> &, const StoredDocument &, rules::RuleLookup &) const override
    {
        return false;
    }
    bool allowsQuery(const std::optional<rules::Caller> &, const docdb::Query &, rules::RuleLookup &) const override
    {
        return false;
    }
    bool allowsWrite(const std::optional<rules::Caller> &, const PlannedWrite &, rules::RuleLookup &) const override
    {
        return false;
    }
    bool affectsAccess(const QString &) const override { return false; }
};
#else
class RulesPolicy final : public AccessPolicy {
public:
    bool allowsRead(const std::optional<rules::Caller> &caller, const StoredDocument &document,
                    rules::RuleLookup &lookup) const override
    {
        return m_rules.allowsRead(caller, document, lookup);
    }
    bool allowsQuery(const std::optional<rules::Caller> &caller, const docdb::Query &query,
                     rules::RuleLookup &lookup) const override
    {
        return m_rules.allowsQuery(caller, query, lookup);
    }
    bool allowsWrite(const std::optional<rules::Caller> &caller, const PlannedWrite &write,
                     rules::RuleLookup &lookup) const override
    {
        return m_rules.allowsWrite(caller, write, lookup);
    }
    bool affectsAccess(const QString &path) const override { return m_rules.affectsAccess(path); }

private:
    rules::AccessRules m_rules;
};
#endif

class OpenPolicy final : public AccessPolicy {
public:
    bool allowsRead(const std::optional<rules::Caller> &, const StoredDocument &, rules::RuleLookup &) const override
    {
        return true;
    }
    bool allowsQuery(const std::optional<rules::Caller> &, const docdb::Query &, rules::RuleLookup &) const override
    {
        return true;
    }
    bool allowsWrite(const std::optional<rules::Caller> &, const PlannedWrite &, rules::RuleLookup &) const override
    {
        return true;
    }
    bool affectsAccess(const QString &) const override { return false; }
};

} // namespace

std::unique_ptr<AccessPolicy> makeRulesPolicy()
{
    return std::make_unique<RulesPolicy>();
}

std::unique_ptr<AccessPolicy> makeOpenPolicy()
{
    return std::make_unique<OpenPolicy>();
}

} // namespace server::net
