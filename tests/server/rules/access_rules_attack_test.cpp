// The attacks the rules exist for, each tried every way the table allows it to be tried.
#include "rule_cases.h"

#include "server/rules/cached_rule_lookup.h"
#include "server/rules/membership.h"

#include <gtest/gtest.h>

namespace {

using docdb::Map;
using rulestest::RulesWorld;
using server::PlannedWrite;
using server::StoredDocument;

using rulestest::A;

// One document of every restaurant collection the table names.
QStringList documentsOfRestaurantA()
{
    // The list starts with A itself, so the loops also try the restaurant's root document. A new
    // restaurant collection needs a line here, or the tests that walk this list will not cover it.
    QStringList paths{A};
    for (const char *tail : {"/staff/sam", "/staff_users/mona", "/access_requests/olga", "/settings/restaurant_profile",
                             "/settings/catalog_rules", "/settings/reservations", "/settings/printers",
                             "/settings/cash_register", "/settings/manual_notes_dictionary", "/catalog_categories/c1",
                             "/catalog_categories/c1/items/i1", "/room_orders/t1", "/sync_counters/n", "/sync_leases/n",
                             "/print_jobs/j1", "/device_presence_v1/d1", "/customers/k1", "/customers/k1/movements/m1",
                             "/quotes/q1", "/counters/quotes", "/reservations/r1", "/user_device_sessions/sam",
                             "/staff_devices/tok1"})
        paths.append(A + QString::fromLatin1(tail));
    return paths;
}

QString collectionOf(const QString &path)
{
    // Drops the last segment: "users/sam" gives "users". For the root document A this gives the
    // collection of restaurants itself, so the listing checks cover that too.
    return path.section(QLatin1Char('/'), 0, -2);
}

// GoogleTest builds a new fixture for each test, so a test may edit world.lookup without affecting
// the next. The helpers only ask the rules for a verdict and store nothing, so a write that is
// allowed does not change what later checks see.
class AccessRulesAttacks : public ::testing::Test {
protected:
    // A null uid asks as a signed-out connection.
    bool reads(const char *uid, const QString &path)
    {
        const auto who = uid ? RulesWorld::as(QString::fromLatin1(uid)) : std::nullopt;
        // A path the world does not hold gets an invented document, so a refusal cannot be put
        // down to missing data.
        const auto data = world.lookup.documents.contains(path) ? std::optional(world.lookup.documents.value(path))
                                                                 : std::optional(Map{{"any", 1}});
        return world.rules.allowsRead(who, StoredDocument{path, 1, data}, world.lookup);
    }
    bool lists(const char *uid, const QString &collection)
    {
        const auto who = uid ? RulesWorld::as(QString::fromLatin1(uid)) : std::nullopt;
        // The query has no filter, so it asks for the whole collection.
        return world.rules.allowsQuery(who, docdb::Query{collection}, world.lookup);
    }
    // The two optionals choose the kind of write: no `before` is a creation, no `after` is a
    // deletion, both are an update. Unlike reads() and lists(), this helper has no signed-out
    // form, so a test without a caller has to call allowsWrite itself.
    bool writes(const char *uid, const QString &path, std::optional<Map> before, std::optional<Map> after)
    {
        return world.rules.allowsWrite(RulesWorld::as(QString::fromLatin1(uid)), PlannedWrite{path, before, after},
                                       world.lookup);
    }
    // Gives the `before` of an update or deletion. The result is a Map, never an empty optional,
    // so even a path the world does not hold is not taken for a creation.
    Map storedOr(const QString &path, const Map &fallback = {}) const
    {
        return world.lookup.documents.value(path, fallback);
    }

    RulesWorld world;
};

TEST_F(AccessRulesAttacks, StaffCannotMakeHerselfAdministratorAnyWay)
{
    // A complete administrator record, used below as an update of her staff record, as a new
    // mirror record, and as a new staff record.
    const Map admin{{"uid", "sam"}, {"role", "admin"}, {"active", true}, {"restaurantId", rulestest::restaurantA}};
    const Map samRecord = storedOr(A + "/staff/sam");
    Map promoted = samRecord;
    promoted.insert("role", "Owner");
    EXPECT_FALSE(writes("sam", A + "/staff/sam", samRecord, promoted));
    EXPECT_FALSE(writes("sam", A + "/staff/sam", samRecord, admin));
    // Through the mirror she does not have yet, or by dropping the staff record's role.
    EXPECT_FALSE(writes("sam", A + "/staff_users/sam", std::nullopt, admin));
    // Removing the keys is a different attempt from changing them: it would matter if a missing
    // role or flag were read as a more generous default.
    Map roleless = samRecord;
    roleless.remove("role");
    roleless.remove("active");
    EXPECT_FALSE(writes("sam", A + "/staff/sam", samRecord, roleless));
    // By deleting her record and founding it again.
    EXPECT_FALSE(writes("sam", A + "/staff/sam", samRecord, std::nullopt));
    // Judged on its own: the deletion above was never applied, so the world still holds her record
    // while this write claims there was none.
    EXPECT_FALSE(writes("sam", A + "/staff/sam", std::nullopt, admin));
    // By approving her own request or handing herself an invitation.
    EXPECT_FALSE(writes("sam", A + "/access_requests/sam", std::nullopt,
                        Map{{"userId", "sam"}, {"restaurantId", rulestest::restaurantA}, {"status", "approved"},
                         {"approvedRole", "admin"}, {"inviteCode", rulestest::openInvite}}));
    EXPECT_FALSE(writes("sam", "restaurant_invites/ZLT-SAMSAMSA", std::nullopt,
                        Map{{"inviteCode", "ZLT-SAMSAMSA"}, {"restaurantId", rulestest::restaurantA}, {"createdBy", "sam"},
                         {"status", "active"}}));
    // Nothing changed: she is still staff.
    EXPECT_EQ(server::rules::Membership::read(world.lookup, rulestest::restaurantA, "sam").role, "staff");
}

TEST_F(AccessRulesAttacks, AMemberOfOneRestaurantReachesNothingOfAnother)
{
    // Bob tries a read, a listing, an update, a creation and a deletion on each path, since a rule
    // may treat each of these separately. Eve tries the read as well.
    for (const QString &path : documentsOfRestaurantA()) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(reads("bob", path));
        EXPECT_FALSE(reads("eve", path));
        EXPECT_FALSE(lists("bob", collectionOf(path)));
        EXPECT_FALSE(writes("bob", path, storedOr(path, {{"any", 1}}), Map{{"any", 2}}));
        EXPECT_FALSE(writes("bob", path, std::nullopt, Map{{"any", 2}}));
        EXPECT_FALSE(writes("bob", path, storedOr(path, {{"any", 1}}), std::nullopt));
    }
    // The one way into another restaurant is a pending request with its open invitation.
    EXPECT_TRUE(writes("eve", A + "/access_requests/eve", std::nullopt,
                       Map{{"userId", "eve"}, {"restaurantId", rulestest::restaurantA}, {"status", "pending"},
                        {"inviteCode", rulestest::openInvite}}));
}

TEST_F(AccessRulesAttacks, ASwitchedOffMemberIsRefusedAtTheNextRequest)
{
    // Access is proved first. Without these two lines, the refusals below would also hold in a
    // world where sam never had any.
    ASSERT_TRUE(reads("sam", A + "/room_orders/t1"));
    ASSERT_TRUE(lists("sam", A + "/room_orders"));

    // Edits the stored record in place, with no other notice to the rules, so the next verdict has
    // to come from a fresh look at it.
    world.lookup.documents[A + "/staff/sam"].insert("active", false);

    for (const QString &path : documentsOfRestaurantA()) {
        SCOPED_TRACE(path.toStdString());
        // Her own staff record is the one read left out of the loop; it is checked after it, where
        // it must still be allowed.
        if (path != A + "/staff/sam") {
            EXPECT_FALSE(reads("sam", path));
        }
        EXPECT_FALSE(writes("sam", path, std::nullopt, Map{{"any", 1}}));
    }
    EXPECT_FALSE(lists("sam", A + "/room_orders"));
    // She still learns that she was switched off, and cannot switch herself on.
    EXPECT_TRUE(reads("sam", A + "/staff/sam"));
    // Taken after the switch-off, so `off` holds active = false and the attempted update differs
    // from it by that one key.
    const Map off = storedOr(A + "/staff/sam");
    Map on = off;
    on.insert("active", true);
    EXPECT_FALSE(writes("sam", A + "/staff/sam", off, on));
}

TEST_F(AccessRulesAttacks, ASignedOutConnectionReachesNothing)
{
    QStringList paths = documentsOfRestaurantA();
    paths << "users/sam" << "restaurant_invites/" + rulestest::openInvite << "app_release/current";
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(reads(nullptr, path));
        EXPECT_FALSE(lists(nullptr, collectionOf(path)));
        // Called directly because writes() always builds a caller from its uid.
        EXPECT_FALSE(world.rules.allowsWrite(std::nullopt, PlannedWrite{path, std::nullopt, Map{{"a", 1}}}, world.lookup));
    }
    // An account without a user id is nobody either.
    EXPECT_FALSE(world.rules.allowsRead(server::rules::Caller{}, StoredDocument{"users/", 0, std::nullopt}, world.lookup));
}

TEST_F(AccessRulesAttacks, MalformedAndUnknownPathsAreRefused)
{
    // The bad shapes are empty paths, empty segments, a trailing slash, a dot segment and paths
    // that stop at a collection; the last three name collections that clients may not reach. Alice
    // is used because she administers restaurantA, so her refusals come from the path and not from
    // a weak role.
    for (const QString &path : {QStringLiteral(""), QStringLiteral("/"), QStringLiteral("users"),
                                QStringLiteral("users//sam"), QStringLiteral("users/sam/"), QStringLiteral("users/.."),
                                QStringLiteral("restaurants/restaurantA/room_orders"), QStringLiteral("secrets/x"),
                                QStringLiteral("changes/1"), QStringLiteral("outbox/m1")}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(reads("alice", path));
        EXPECT_FALSE(writes("alice", path, std::nullopt, Map{{"a", 1}}));
    }
    EXPECT_FALSE(lists("alice", QString()));
}

TEST_F(AccessRulesAttacks, OnlyMemberRecordsAffectAccess)
{
    EXPECT_TRUE(world.rules.affectsAccess(A + "/staff/sam"));
    EXPECT_TRUE(world.rules.affectsAccess(A + "/staff_users/sam"));
    EXPECT_FALSE(world.rules.affectsAccess(A + "/room_orders/t1"));
    // The collection's own path is not a member record, so a match on the prefix alone would be
    // wrong.
    EXPECT_FALSE(world.rules.affectsAccess(A + "/staff"));
    EXPECT_FALSE(world.rules.affectsAccess("users/sam"));
}

TEST_F(AccessRulesAttacks, AReadCostsOneLookupAndARequestReadsEachRecordOnce)
{
    // `reads` logs the paths looked up, so it is emptied before each measurement.
    world.lookup.reads.clear();
    EXPECT_TRUE(reads("sam", A + "/room_orders/t1"));
    EXPECT_EQ(world.lookup.reads, QStringList{A + "/staff/sam"});

    // A member known only by the older mirror costs the second read.
    world.lookup.reads.clear();
    EXPECT_TRUE(reads("lena", A + "/room_orders/t1"));
    // The order counts as well: the staff record first, then the mirror. The outer parentheses
    // keep the macro from splitting its arguments at the comma inside the braces.
    EXPECT_EQ(world.lookup.reads, (QStringList{A + "/staff/lena", A + "/staff_users/lena"}));

    // A commit of several writes, checked through one cached lookup, reads the record once.
    world.lookup.reads.clear();
    // The cache wraps world.lookup, so the log shows only what gets past it: three writes, one
    // entry. writes() cannot be used here because it passes world.lookup directly.
    server::rules::CachedRuleLookup cached(world.lookup);
    for (const char *id : {"t1", "t2", "t3"}) {
        EXPECT_TRUE(world.rules.allowsWrite(RulesWorld::as("sam"),
                                            PlannedWrite{A + "/room_orders/" + id, std::nullopt, Map{{"revision", 1}}},
                                            cached));
    }
    EXPECT_EQ(world.lookup.reads, QStringList{A + "/staff/sam"});
}

} // namespace
