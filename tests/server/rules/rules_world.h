#pragma once

#include "server/rules/access_rules.h"

#include <QMap>
#include <QStringList>

#include <optional>

namespace rulestest {

// Member records and the other documents the rules consult, held in memory; counts reads.
class MemoryRuleLookup : public server::rules::RuleLookup {
public:
    std::optional<docdb::Map> document(const QString &path) override;

    QMap<QString, docdb::Map> documents;
    QStringList reads;
};

// Two restaurants and their people:
// - restaurantA: alice (admin), otto (" Owner "), mona (manager, both records), sam (staff,
//   staff record only), dora (staff, switched off), dan (owner, switched off), lena (staff,
//   older mirror only), lola (staff, older mirror only, switched off);
// - restaurantB: bob (admin), eve (staff);
// - olga: signed in, member of nothing, with a pending request in restaurantA.
// Invitations: open and used ones of restaurantA, an expired one, one reserved for olga's
// e-mail, one reserved for somebody else, an open one of restaurantB.
struct RulesWorld {
    RulesWorld();

    static std::optional<server::rules::Caller> as(const QString &uid);

    MemoryRuleLookup lookup;
    server::rules::AccessRules rules;
};

inline const QString restaurantA = QStringLiteral("restaurantA");
inline const QString restaurantB = QStringLiteral("restaurantB");
inline const QString A = QStringLiteral("restaurants/") + restaurantA;
// Made like a new restaurant's automatic id, and not stored.
inline const QString newRestaurant = QStringLiteral("NewRestaurant0000001");

inline const QString openInvite = QStringLiteral("ZLT-OPENAAAA");
inline const QString usedInvite = QStringLiteral("ZLT-USEDAAAA");
inline const QString expiredInvite = QStringLiteral("ZLT-EXPIREDA");
inline const QString olgaInvite = QStringLiteral("ZLT-OLGAAAAA");
inline const QString reservedInvite = QStringLiteral("ZLT-RESERVED");
inline const QString inviteOfB = QStringLiteral("ZLT-OPENBBBB");

} // namespace rulestest
