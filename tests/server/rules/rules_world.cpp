/*
 * Provides the in-memory world that the rules are tested against: a lookup over a map of
 * documents, filled by the constructor with two restaurants, their members, an access request and
 * invitations in several states. Callers are made separately by as(), so one can exist without any
 * member record, as olga does.
 */
#include "rules_world.h"

#include <QDateTime>

namespace rulestest {

using docdb::Map;

std::optional<docdb::Map> MemoryRuleLookup::document(const QString &path)
{
    // Noted before the search, so reads of missing documents are recorded too, in the order they
    // were asked for.
    reads.append(path);
    const auto found = documents.constFind(path);
    if (found == documents.cend())
        return std::nullopt;
    return *found;
}

namespace {

// The record carries no uid; whose it is shows only in the last segment of its path.
Map member(const QString &role, bool active = true)
{
    return {{"role", role}, {"active", active}, {"displayName", "Someone"}};
}

Map invite(const QString &restaurantId, const QString &status, qint64 expiresInSeconds, const QString &email = {})
{
    // Counted from the moment the world is built: 600 stays valid for ten minutes, and -60 has
    // already run out by a minute.
    const QDateTime expiresAt = QDateTime::currentDateTimeUtc().addSecs(expiresInSeconds);
    return {{"restaurantId", restaurantId},
            {"restaurantName", "Chez A"},
            {"status", status},
            {"active", status == u"active"},
            {"email", email},
            {"createdBy", "alice"},
            {"expiresAt", docdb::Timestamp::fromDateTime(expiresAt)}};
}

} // namespace

RulesWorld::RulesWorld()
{
    auto &docs = lookup.documents;
    const QString a = QStringLiteral("restaurants/") + restaurantA;
    const QString b = QStringLiteral("restaurants/") + restaurantB;
    docs.insert(a, {{"restaurantId", restaurantA}, {"name", "Chez A"}, {"createdBy", "alice"}});
    docs.insert(b, {{"restaurantId", restaurantB}, {"name", "Chez B"}, {"createdBy", "bob"}});
    docs.insert(a + "/staff/alice", member("admin"));
    docs.insert(a + "/staff/mona", member("manager"));
    docs.insert(a + "/staff_users/mona", member("manager"));
    docs.insert(a + "/staff/sam", member("staff"));
    docs.insert(a + "/staff/dora", member("staff", false));
    // The blanks and the capital are intended: otto's case expects such a role to count as admin
    // once trimmed and lowercased, while dan is switched off and must gain nothing from it.
    docs.insert(a + "/staff/dan", member(" Owner ", false));
    docs.insert(a + "/staff/otto", member(" Owner "));
    // Lena and lola have no record under staff, which makes them the members known only through
    // the older mirror.
    docs.insert(a + "/staff_users/lena", member("staff"));
    docs.insert(a + "/staff_users/lola", member("staff", false));
    docs.insert(b + "/staff/bob", member("admin"));
    docs.insert(b + "/staff/eve", member("staff"));
    docs.insert(a + "/access_requests/olga", {{"userId", "olga"}, {"restaurantId", restaurantA}, {"status", "pending"}});
    docs.insert("restaurant_invites/" + openInvite, invite(restaurantA, "active", 600));
    docs.insert("restaurant_invites/" + usedInvite, invite(restaurantA, "used", 600));
    // Still has status "active", so only its expiry time sets it apart from the open invitation.
    docs.insert("restaurant_invites/" + expiredInvite, invite(restaurantA, "active", -60));
    // The same e-mail as() gives olga, but with capitals and blanks around it, so a plain string
    // comparison would not match.
    docs.insert("restaurant_invites/" + olgaInvite, invite(restaurantA, "active", 600, " Olga@Example.test "));
    docs.insert("restaurant_invites/" + reservedInvite, invite(restaurantA, "active", 600, "someone@example.test"));
    docs.insert("restaurant_invites/" + inviteOfB, invite(restaurantB, "active", 600));
}

// The uid isn't looked up in the world, so any name gives a signed-in caller. The signed-out state
// is an empty optional, which evaluate supplies itself.
std::optional<server::rules::Caller> RulesWorld::as(const QString &uid)
{
    return server::rules::Caller{uid, uid + QStringLiteral("@example.test"), true};
}

} // namespace rulestest
