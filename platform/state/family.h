#pragma once

#include "platform/state/provider.h"

#include <any>
#include <functional>
#include <map>
#include <memory>

namespace state {

// Providers keyed by an argument: family(arg) gives the same provider object
// for equal arguments. Coroutine create functions should take the argument by value.
template <typename P, typename Arg>
class Family {
public:
    using Create = std::function<typename P::CreateResult(Ref &, const Arg &)>;

    Family(QString name, Create create) : m_name(std::move(name)), m_create(std::move(create)) {}
    Family(const Family &) = delete;
    Family &operator=(const Family &) = delete;

    const QString &name() const { return m_name; }

    const P &operator()(const Arg &arg) const
    {
        auto found = m_members.find(arg);
        if (found != m_members.end())
            return *found->second;
        auto member = std::make_unique<P>(m_name, [create = m_create, arg](Ref &ref) { return create(ref, arg); });
        member->m_family = this;
        member->m_bindFamilyOverride = [arg](const std::any &familyCreate) {
            const auto create = std::any_cast<Create>(familyCreate);
            return std::any(typename P::Create([create, arg](Ref &ref) { return create(ref, arg); }));
        };
        return *m_members.emplace(arg, std::move(member)).first->second;
    }

private:
    QString m_name;
    Create m_create;
    // Members live as long as the family: containers key their state by member address.
    mutable std::map<Arg, std::unique_ptr<P>> m_members;
};

template <typename T, typename Arg>
using FamilyProvider = Family<Provider<T>, Arg>;
template <typename T, typename Arg>
using StreamFamilyProvider = Family<StreamProvider<T>, Arg>;
template <typename T, typename Arg>
using FutureFamilyProvider = Family<FutureProvider<T>, Arg>;

} // namespace state
