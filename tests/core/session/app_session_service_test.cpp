/*
 * Tests how the session service turns an account, its user document and its restaurant member
 * documents into a session, and how it creates and joins restaurants. A typical test signs up on a
 * device, seeds documents straight into the shared database, then subscribes to watchSession and
 * compares the values in order of arrival. Failures are injected on the device's own store, so
 * they hit the service but not the seeding or the final checks. Delivery is asynchronous, so the
 * tests wait on the number of collected values before reading them.
 */
#include "access_fixture.h"
#include "tests/support/drain_events.h"

#include "core/session/app_session_service.h"

#include <QSignalSpy>

namespace {

using core::AppSession;
using core::AppSessionStatus;
using docdb::Map;
using docdb::Value;
using testsupport::errorText;
using testsupport::runTask;
using testsupport::waitUntil;

class AppSessionServiceTest : public testsupport::AccessTest {
protected:
    // Each call gives a fresh service, so successive resolve calls in one test share only the
    // device's sign-in, its store and the database. Tests that follow one stream over several
    // changes keep a single service instead.
    std::shared_ptr<core::AppSessionService> serviceFor(const testsupport::Device &device)
    {
        return std::make_shared<core::AppSessionService>(device.auth, device.store, device.clock);
    }

    // The first value the session stream gives for the device's current account.
    AppSession resolve(const testsupport::Device &device)
    {
        const auto service = serviceFor(device);
        const auto collected = testsupport::collect(service->watchSession());
        // EXPECT rather than ASSERT, because a gtest ASSERT needs a function returning void. After
        // a timeout or a stream error the list may be empty, and value(0) then gives a default
        // session instead of reading out of range.
        EXPECT_TRUE(waitUntil([&] { return collected->count() > 0; }));
        EXPECT_TRUE(collected->errors.isEmpty()) << collected->errors.join(u'\n').toStdString();
        return collected->values.value(0);
    }
};

Map member(const QString &role, std::optional<bool> active = std::nullopt)
{
    Map data;
    // A null role or an unset flag leaves the key out altogether, which is how the cases reach the
    // service's defaults. An empty but non-null role would still be written.
    if (!role.isNull())
        data.insert(QStringLiteral("role"), role);
    if (active)
        data.insert(QStringLiteral("active"), *active);
    return data;
}

// The seed is a function because the paths contain the uid, which is known only after the case has
// signed up its account.
struct ResolutionCase {
    const char *name;
    std::function<QList<std::pair<QString, Map>>(const QString &uid)> seed;
    AppSessionStatus status;
    QString activeRestaurantId;
    QString role;
    bool isActive;
    QStringList restaurantIds;
    QString storedActiveRestaurantId; // users/{uid} afterwards, once the background link has landed
    bool linked = false;              // the resolution linked that restaurant to the account
};

TEST_F(AppSessionServiceTest, ResolvesActiveRestaurantAndRoleFromUserAndMemberDocuments)
{
    const auto r = [](const char *id) { return QString::fromLatin1(id); };
    const QList<ResolutionCase> cases = {
        {"legacy default through the older member document",
         [](const QString &uid) {
             // No user document is seeded, and the only membership is the older staff_users one
             // under ORVANEL. The session itself lists no restaurantIds, yet the stored document
             // ends up with ORVANEL both as the active restaurant and in its list.
             return QList<std::pair<QString, Map>>{
                 {QStringLiteral("restaurants/ORVANEL/staff_users/") + uid, member(QStringLiteral("manager"))}};
         },
         AppSessionStatus::ready, r("ORVANEL"), r("manager"), true, {}, r("ORVANEL"), true},
        {"inactive active restaurant falls back to the next accessible one",
         [](const QString &uid) {
             // r1 is switched off explicitly, so the choice moves on to r2, whose missing active
             // key counts as active. The role \"Manager\" comes out in lower case, and the stored
             // active restaurant changes from r1 to r2.
             return QList<std::pair<QString, Map>>{
                 {QStringLiteral("users/") + uid,
                  {{QStringLiteral("activeRestaurantId"), QStringLiteral("r1")},
                   {QStringLiteral("restaurantIds"), docdb::Array{Value("r1"), Value("r2")}}}},
                 {QStringLiteral("restaurants/r1/staff/") + uid, member(QStringLiteral("admin"), false)},
                 {QStringLiteral("restaurants/r2/staff/") + uid, member(QStringLiteral("Manager"))}};
         },
         AppSessionStatus::ready, r("r2"), r("manager"), true, {r("r1"), r("r2")}, r("r2"), true},
        {"no accessible restaurant is refused",
         [](const QString &uid) {
             // r1 is switched off and r2 is listed without any member document, so neither gives
             // access. The session keeps both ids in its list but has no active restaurant, and
             // the stored choice stays r1.
             return QList<std::pair<QString, Map>>{
                 {QStringLiteral("users/") + uid,
                  {{QStringLiteral("activeRestaurantId"), QStringLiteral("r1")},
                   {QStringLiteral("restaurantIds"), docdb::Array{Value("r1"), Value("r2")}}}},
                 {QStringLiteral("restaurants/r1/staff/") + uid, member(QStringLiteral("admin"), false)}};
         },
         AppSessionStatus::noRestaurantSelected, {}, {}, false, {r("r1"), r("r2")}, r("r1")},
        {"restaurant ids are trimmed, deduplicated and cleaned; the first is the candidate",
         [](const QString &uid) {
             // The blank active id is no candidate, so the list decides: \" r1 \", \"r1\", an
             // empty text, null and \"r2\" shrink to r1 and r2. The role \" OwNer \" is trimmed,
             // compared without case and mapped to admin. The stored active id keeps its two
             // blanks, so cleaning happens in the session and not in the document.
             return QList<std::pair<QString, Map>>{
                 {QStringLiteral("users/") + uid,
                  {{QStringLiteral("activeRestaurantId"), QStringLiteral("  ")},
                   {QStringLiteral("restaurantIds"),
                    docdb::Array{Value(" r1 "), Value("r1"), Value(""), Value(nullptr), Value("r2")}}}},
                 {QStringLiteral("restaurants/r1/staff_users/") + uid, member(QStringLiteral(" OwNer "))}};
         },
         AppSessionStatus::ready, r("r1"), r("admin"), true, {r("r1"), r("r2")}, r("  ")},
        {"older single-restaurant key; missing role and active flag",
         [](const QString &uid) {
             // The restaurant comes from restaurantId alone. A member document without a role
             // means staff, and without a flag means active. Nothing is written back:
             // activeRestaurantId is still absent afterwards.
             return QList<std::pair<QString, Map>>{
                 {QStringLiteral("users/") + uid, {{QStringLiteral("restaurantId"), QStringLiteral("r3")}}},
                 {QStringLiteral("restaurants/r3/staff/") + uid, member(QString())}};
         },
         AppSessionStatus::ready, r("r3"), r("staff"), true, {}, QString()},
        {"the current member document wins over the older one",
         [](const QString &uid) {
             // Both documents exist with different roles. The result must be staff; admin would
             // mean that the older staff_users document had been read first or merged in.
             return QList<std::pair<QString, Map>>{
                 {QStringLiteral("users/") + uid, {{QStringLiteral("activeRestaurantId"), QStringLiteral("r1")}}},
                 {QStringLiteral("restaurants/r1/staff/") + uid, member(QStringLiteral("staff"), true)},
                 {QStringLiteral("restaurants/r1/staff_users/") + uid, member(QStringLiteral("admin"))}};
         },
         AppSessionStatus::ready, r("r1"), r("staff"), true, {}, r("r1")},
        {"no restaurant known at all",
         [](const QString &uid) {
             // isActive stays true here, unlike the refused case above, because no restaurant is
             // known that could have denied access.
             return QList<std::pair<QString, Map>>{{QStringLiteral("users/") + uid, Map{}}};
         },
         AppSessionStatus::noRestaurantSelected, {}, {}, true, {}, QString()},
    };

    int index = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The database is shared by all cases of this test, and several of them use r1. A new
        // account per case keeps them apart, since the member documents are keyed by uid.
        auto device = newDevice();
        const auto user = signUp(*device, QStringLiteral("case%1@example.fr").arg(++index), QStringLiteral("Case"));
        for (const auto &[path, data] : c.seed(user.uid))
            put(path, data);

        const AppSession session = resolve(*device);
        EXPECT_EQ(session.status, c.status);
        EXPECT_EQ(session.uid, user.uid);
        EXPECT_EQ(session.email, user.email.value_or(QString()));
        EXPECT_EQ(session.displayName, QStringLiteral("Case"));
        EXPECT_EQ(session.activeRestaurantId, c.activeRestaurantId);
        EXPECT_EQ(session.role, c.role);
        EXPECT_EQ(session.isActive, c.isActive);
        EXPECT_EQ(session.restaurantIds, c.restaurantIds);
        EXPECT_EQ(session.providerIds, QStringList{QStringLiteral("password")});
        const QString userDoc = QStringLiteral("users/") + user.uid;
        // The session can arrive before the background write, so the document is polled instead of
        // being read once.
        EXPECT_TRUE(waitUntil([&] {
            return read(userDoc).value(QStringLiteral("activeRestaurantId")).toString() == c.storedActiveRestaurantId;
        })) << read(userDoc).value(QStringLiteral("activeRestaurantId")).toText().toStdString();
        if (c.linked) {
            EXPECT_TRUE(read(userDoc)
                            .value(QStringLiteral("restaurantIds"))
                            .toArray()
                            .contains(Value(c.storedActiveRestaurantId)));
        }
    }
}

TEST_F(AppSessionServiceTest, SignedOutAccountsAndMissingUserAccessGiveTheSignedOutSession)
{
    auto device = newDevice();
    EXPECT_EQ(resolve(*device), AppSession::signedOut());

    const auto user = signUp(*device, QStringLiteral("gone@example.fr"));
    // The account remains signed in with the auth service; only the read of its user document
    // answers not-found, and that alone is enough for the signed-out session.
    device->store->failReads(QStringLiteral("users/") + user.uid, docdb::Source::Default,
                             docdb::CloudError::store(docdb::codes::notFound, QStringLiteral("gone")));
    EXPECT_EQ(resolve(*device), AppSession::signedOut());
}

TEST_F(AppSessionServiceTest, PermissionDeniedIsRecoveredTwiceThenSignsOut)
{
    const auto denied = docdb::CloudError::store(docdb::codes::permissionDenied, QStringLiteral("denied"));
    auto device = newDevice();
    const auto user = signUp(*device, QStringLiteral("denied@example.fr"));
    const QString userDoc = QStringLiteral("users/") + user.uid;

    // Three refusals use up the first read and the reads after both recoveries: 1 + 2 = 3. With
    // nothing left to try, the service gives the signed-out session.
    device->store->failReads(userDoc, docdb::Source::Default, denied, 3);
    EXPECT_EQ(resolve(*device), AppSession::signedOut());
    EXPECT_EQ(read(userDoc).value(QStringLiteral("uid")).toString(), user.uid) << "the recovery wrote the account";

    // The signed-out session above did not end the sign-in itself, so the same account is resolved
    // again without a new one. Two refusals are now followed by a read that succeeds, and with no
    // restaurant known the status is noRestaurantSelected.
    device->store->failReads(userDoc, docdb::Source::Default, denied, 2);
    EXPECT_EQ(resolve(*device).status, AppSessionStatus::noRestaurantSelected) << "the third read succeeds";

    // One refusal only: had the service read again, it would have found the document.
    device->store->failReads(userDoc, docdb::Source::Default, denied);
    // The recovery has to write the user document, so refusing that write breaks it off before a
    // second read.
    device->store->failWrites(userDoc, denied);
    EXPECT_EQ(resolve(*device), AppSession::signedOut()) << "a failing recovery signs out at once";
}

TEST_F(AppSessionServiceTest, UserDocumentReadFallsBackToTheCacheAndOtherErrorsFailTheStream)
{
    auto device = newDevice();
    const auto user = signUp(*device, QStringLiteral("offline@example.fr"));
    const QString userDoc = QStringLiteral("users/") + user.uid;
    put(userDoc, {{QStringLiteral("activeRestaurantId"), QStringLiteral("r1")}});
    put(QStringLiteral("restaurants/r1/staff/") + user.uid, member(QStringLiteral("admin")));

    // The failure is tied to Source::Default, so a read from the cache still gets the document and
    // the session resolves to r1 as if online.
    device->store->failReads(userDoc, docdb::Source::Default,
                             docdb::CloudError::store(docdb::codes::unavailable, QStringLiteral("offline")));
    EXPECT_EQ(resolve(*device).activeRestaurantId, QStringLiteral("r1"));

    const auto service = serviceFor(*device);
    // Unlike unavailable, the code internal does not lead to the cache: the error reaches the
    // listener in its text form.
    device->store->failReads(userDoc, docdb::Source::Default,
                             docdb::CloudError::store(docdb::codes::internal, QStringLiteral("broken")));
    const auto collected = testsupport::collect(service->watchSession());
    ASSERT_TRUE(waitUntil([&] { return collected->count() == 1; }));
    EXPECT_EQ(collected->errors, QStringList{QStringLiteral("[cloud_firestore/internal] broken")});

    // Forcing a new token raises a token change on the same subscription, which shows that the
    // error did not end the stream. The count of 2 is one error plus one value, so the value sits
    // at index 0 of its own list.
    runTask(device->auth->getIdToken(true));
    ASSERT_TRUE(waitUntil([&] { return collected->count() == 2; }));
    EXPECT_EQ(collected->values.value(0).role, QStringLiteral("admin")) << "a later token change starts afresh";
}

TEST_F(AppSessionServiceTest, RapidTokenChangesAreResolvedOneAfterAnotherInEventOrder)
{
    auto device = newDevice();
    const auto second = signUp(*device, QStringLiteral("second@example.fr"));
    put(QStringLiteral("users/") + second.uid, {{QStringLiteral("activeRestaurantId"), QStringLiteral("r2")}});
    put(QStringLiteral("restaurants/r2/staff/") + second.uid, member(QStringLiteral("staff")));
    const auto first = signUp(*device, QStringLiteral("first@example.fr"));
    put(QStringLiteral("users/") + first.uid, {{QStringLiteral("activeRestaurantId"), QStringLiteral("r1")}});
    put(QStringLiteral("restaurants/r1/staff/") + first.uid, member(QStringLiteral("admin")));

    const auto service = serviceFor(*device);
    const auto collected = testsupport::collect(service->watchSession());
    // Token refreshes and a change of account, all before the first resolution ends.
    auto refreshes = {device->auth->getIdToken(true), device->auth->getIdToken(true), device->auth->getIdToken(true)};
    Q_UNUSED(refreshes);
    runTask(device->auth->signOut());
    runTask(device->auth->signInWithEmailAndPassword(QStringLiteral("second@example.fr"), password));

    // Six values are due: one for the subscription, three for the refreshes, one for the sign-out
    // and one for the new sign-in. None may be merged or skipped.
    ASSERT_TRUE(waitUntil([&] { return collected->count() == 6; }));
    ASSERT_TRUE(collected->errors.isEmpty());
    // Indexes 0 to 3 are the subscription and the three refreshes. They must still show r1
    // although another account is already signed in, so each event has to be resolved for the
    // account it was raised for.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(collected->values[i].activeRestaurantId, QStringLiteral("r1")) << i;
    EXPECT_EQ(collected->values[4], AppSession::signedOut());
    EXPECT_EQ(collected->values[5].uid, second.uid);
    EXPECT_EQ(collected->values[5].activeRestaurantId, QStringLiteral("r2"));
    EXPECT_EQ(device->store->maxConcurrentReads(), 1) << "two resolutions overlapped";
    // Lets events that are still queued run, so that a surplus seventh value would show up in the
    // count below.
    testsupport::drainEvents();
    EXPECT_EQ(collected->count(), 6);
}

TEST_F(AppSessionServiceTest, ChoosingARestaurantIsWrittenAndRecomputesTheSession)
{
    auto device = newDevice();
    const auto service = serviceFor(*device);
    // Nobody is signed in yet, so the call must fail before it can write a choice for any account.
    EXPECT_EQ(errorText([&] { runTask(service->setActiveRestaurantId(QStringLiteral("r1"))); }),
              QStringLiteral("[firebase_auth/not-authenticated] Aucun utilisateur connecte."));

    const auto user = signUp(*device, QStringLiteral("chooser@example.fr"));
    // The membership exists, but no user document names r9. The first session therefore has no
    // restaurant: the service does not search the restaurants for the account.
    put(QStringLiteral("restaurants/r9/staff_users/") + user.uid, member(QStringLiteral("manager")));
    const auto collected = testsupport::collect(service->watchSession());
    ASSERT_TRUE(waitUntil([&] { return collected->count() == 1; }));
    EXPECT_EQ(collected->values[0].status, AppSessionStatus::noRestaurantSelected);

    // An id of blanks only is empty after trimming and is refused, while \" r9 \" below is trimmed
    // and accepted.
    EXPECT_EQ(errorText([&] { runTask(service->setActiveRestaurantId(QStringLiteral("  "))); }),
              QStringLiteral("[orvanel/invalid-argument] Restaurant actif invalide."));
    runTask(service->setActiveRestaurantId(QStringLiteral(" r9 ")));
    // The written user document and the token refresh may each yield the new session.
    ASSERT_TRUE(waitUntil([&] { return collected->count() >= 2; }));
    // Index 1 is the first session after the choice and must already be complete. Later values may
    // follow, so the count is only checked as a lower bound.
    EXPECT_EQ(collected->values[1].activeRestaurantId, QStringLiteral("r9"));
    EXPECT_EQ(collected->values[1].role, QStringLiteral("manager"));
    const Map userDoc = read(QStringLiteral("users/") + user.uid);
    // Choosing a restaurant also puts its trimmed id into the account's list, although the list
    // had not been seeded.
    EXPECT_EQ(userDoc.value(QStringLiteral("restaurantIds")).toArray(), docdb::Array{Value("r9")});
}

TEST_F(AppSessionServiceTest, CreatingARestaurantWritesItsFourDocumentsAtOnce)
{
    auto device = newDevice();
    const auto service = serviceFor(*device);
    const auto user = signUp(*device, QStringLiteral("owner@example.fr"), QStringLiteral("Ana"));
    EXPECT_EQ(errorText([&] { runTask(service->createRestaurant({.name = QStringLiteral("  "), .address = {}, .currency = {}, .phone = {}, .timezone = {}})); }),
              QStringLiteral("[orvanel/invalid-argument] Le nom du restaurant est obligatoire."));

    // The blank currency and the null timezone both count as not given and become EUR and
    // Europe/Paris. The name and the address carry outer blanks to show that they are stored
    // trimmed.
    const QString id = runTask(service->createRestaurant(
        {.name = QStringLiteral(" Chez Ana "), .address = QStringLiteral(" 1 rue Haute "), .currency = QStringLiteral(" "),
         .phone = QStringLiteral(" 0102 "), .timezone = QString()}));
    const Map restaurant = read(QStringLiteral("restaurants/") + id);
    EXPECT_EQ(restaurant.value(QStringLiteral("name")).toString(), QStringLiteral("Chez Ana"));
    EXPECT_EQ(restaurant.value(QStringLiteral("currency")).toString(), QStringLiteral("EUR"));
    EXPECT_EQ(restaurant.value(QStringLiteral("timezone")).toString(), QStringLiteral("Europe/Paris"));
    EXPECT_EQ(restaurant.value(QStringLiteral("address")).toString(), QStringLiteral("1 rue Haute"));
    EXPECT_EQ(restaurant.value(QStringLiteral("createdBy")).toString(), user.uid);
    EXPECT_TRUE(restaurant.value(QStringLiteral("createdAt")).isTimestamp());

    const Map staff = read(QStringLiteral("restaurants/%1/staff/%2").arg(id, user.uid));
    EXPECT_EQ(staff.value(QStringLiteral("role")).toString(), QStringLiteral("admin"));
    EXPECT_EQ(staff.value(QStringLiteral("active")), Value(true));
    EXPECT_TRUE(staff.value(QStringLiteral("joinedAt")).isTimestamp());
    // The older staff_users document is written next to the current one, with the account's name
    // and provider. Its createdAt is text taken from the fake clock, 14 December 2026 at 15:00,
    // while joinedAt in the staff document is a real timestamp.
    const Map mirror = read(QStringLiteral("restaurants/%1/staff_users/%2").arg(id, user.uid));
    EXPECT_EQ(mirror.value(QStringLiteral("username")).toString(), QStringLiteral("Ana"));
    EXPECT_EQ(mirror.value(QStringLiteral("provider")).toString(), QStringLiteral("password"));
    EXPECT_EQ(mirror.value(QStringLiteral("createdAt")).toString(), QStringLiteral("2026-12-14T15:00:00.000"));
    const Map userDoc = read(QStringLiteral("users/") + user.uid);
    EXPECT_EQ(userDoc.value(QStringLiteral("activeRestaurantId")).toString(), id);
    EXPECT_EQ(userDoc.value(QStringLiteral("restaurantIds")).toArray(), docdb::Array{Value(id)});

    // All or nothing: a refused write leaves no restaurant behind.
    device->store->failWrites(QStringLiteral("users/") + user.uid,
                              docdb::CloudError::store(docdb::codes::permissionDenied, QStringLiteral("no")));
    EXPECT_EQ(errorText([&] { runTask(service->createRestaurant({.name = QStringLiteral("Second"), .address = {}, .currency = {}, .phone = {}, .timezone = {}})); }),
              QStringLiteral("[cloud_firestore/permission-denied] no"));
    // The failed call returned no id to look up, so the whole collection is counted. One document
    // means that only \"Chez Ana\" is there.
    docdb::Query allRestaurants;
    allRestaurants.collectionPath = QStringLiteral("restaurants");
    const auto restaurants = runTask(m_database->getQuery(allRestaurants));
    EXPECT_EQ(restaurants.docs.size(), 1);
}

// A case gives either a restaurant name or id on success or an error text, and both fit in
// expected because the loop reduces each outcome to one string.
struct JoinCase {
    const char *name;
    QString input;
    std::optional<Map> invite; // stored at restaurant_invites/ZLT-ABCD2345
    QString expected;          // the result, or the error's text form
};

TEST_F(AppSessionServiceTest, JoiningChecksTheInvitationBeforeFilingARequest)
{
    auto device = newDevice();
    const auto service = serviceFor(*device);
    const auto user = signUp(*device, QStringLiteral("joiner@example.fr"), QStringLiteral("Jo"));
    const QString invitePath = QStringLiteral("restaurant_invites/ZLT-ABCD2345");
    // The fake clock stands at 15:00 and nothing advances it in this test, so the expiry cases can
    // sit exactly on the limit.
    const QDateTime now = device->clock->now();
    const Map base = {{QStringLiteral("restaurantId"), QStringLiteral("r1")},
                      {QStringLiteral("restaurantName"), QStringLiteral(" Chez Zelto ")}};
    // Works on a copy, so fields added for one case do not leak into the next.
    const auto with = [&base](const Map &extra) {
        Map data = base;
        data.insert(extra);
        return data;
    };
    const QString notFound = QStringLiteral("[orvanel/not-found] Code QR invitation introuvable ou invalide.");
    const QString inactive = QStringLiteral("[orvanel/failed-precondition] Ce code invitation n est plus actif.");
    const QString expired = QStringLiteral("[orvanel/deadline-exceeded] Ce code invitation a expire.");

    // Typed codes are trimmed and put in upper case before the lookup. An active flag of false
    // wins even over the status \"active\". An expiry equal to now, 15:00:00, already counts as
    // expired, as does the text form one second earlier; 15:00:01 still passes. A reserved e-mail
    // is compared without outer blanks or case. Without a restaurant name the result is the id,
    // and a blank restaurantId is an error.
    const QList<JoinCase> cases = {
        {"typed in lower case with blanks", QStringLiteral("  zlt-abcd2345 "), base, QStringLiteral("Chez Zelto")},
        {"a restaurant id is not an invitation", QStringLiteral("r1"), base, notFound},
        {"unknown code", QStringLiteral("ZLT-ABCD2345"), std::nullopt, notFound},
        {"no name gives the id", QStringLiteral("ZLT-ABCD2345"), Map{{QStringLiteral("restaurantId"), QStringLiteral("r1")}},
         QStringLiteral("r1")},
        {"active flag false", QStringLiteral("ZLT-ABCD2345"),
         with({{QStringLiteral("status"), QStringLiteral("active")}, {QStringLiteral("active"), false}}), inactive},
        {"used", QStringLiteral("ZLT-ABCD2345"), with({{QStringLiteral("status"), QStringLiteral("used")}}), inactive},
        {"expired timestamp", QStringLiteral("ZLT-ABCD2345"),
         with({{QStringLiteral("expiresAt"), docdb::Timestamp::fromDateTime(now)}}), expired},
        {"expired text", QStringLiteral("ZLT-ABCD2345"),
         with({{QStringLiteral("expiresAt"), QStringLiteral("2026-12-14T14:59:59.000")}}), expired},
        {"not yet expired", QStringLiteral("ZLT-ABCD2345"),
         with({{QStringLiteral("expiresAt"), docdb::Timestamp::fromDateTime(now.addSecs(1))}}),
         QStringLiteral("Chez Zelto")},
        {"reserved for another account", QStringLiteral("ZLT-ABCD2345"),
         with({{QStringLiteral("email"), QStringLiteral("other@example.fr")}}),
         QStringLiteral("[orvanel/permission-denied] Ce code invitation est reserve a un autre compte.")},
        {"reserved for this account in another case", QStringLiteral("ZLT-ABCD2345"),
         with({{QStringLiteral("email"), QStringLiteral(" Joiner@Example.FR ")}}), QStringLiteral("Chez Zelto")},
        {"no restaurant", QStringLiteral("ZLT-ABCD2345"), Map{{QStringLiteral("restaurantId"), QStringLiteral(" ")}},
         QStringLiteral("[orvanel/invalid-argument] Invitation invalide: restaurant manquant.")},
        {"blank input", QStringLiteral("   "), base,
         QStringLiteral("[orvanel/invalid-argument] Le code d'invitation ou identifiant restaurant est requis.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the invitation of the previous case; otherwise the unknown code would find the
        // one stored just before it. On the first pass there is nothing to remove, and that has to
        // work too.
        runTask(m_database->remove(invitePath));
        if (c.invite)
            put(invitePath, *c.invite);
        QString outcome;
        try {
            outcome = runTask(service->requestJoinRestaurant(c.input));
        } catch (const docdb::CloudError &error) {
            outcome = error.toText();
        }
        EXPECT_EQ(outcome, c.expected);
    }

    // The request is stored under the account's uid, so all successful cases wrote to this one
    // document. The last of them had the reserved address in mixed case with blanks, yet
    // invitedEmail is lower case and trimmed.
    const Map request = read(QStringLiteral("restaurants/r1/access_requests/") + user.uid);
    EXPECT_EQ(request.value(QStringLiteral("status")).toString(), QStringLiteral("pending"));
    EXPECT_EQ(request.value(QStringLiteral("inviteCode")).toString(), QStringLiteral("ZLT-ABCD2345"));
    EXPECT_EQ(request.value(QStringLiteral("invitedEmail")).toString(), QStringLiteral("joiner@example.fr"));
    EXPECT_EQ(request.value(QStringLiteral("displayName")).toString(), QStringLiteral("Jo"));
    EXPECT_EQ(request.value(QStringLiteral("provider")).toString(), QStringLiteral("password"));
    EXPECT_EQ(request.value(QStringLiteral("requestType")).toString(), QStringLiteral("physical_qr_join_request"));
    EXPECT_EQ(request.value(QStringLiteral("requestedRole")).toString(), QStringLiteral("staff"));
    // The account has no phone number, so the key must be missing altogether, not stored with an
    // empty value.
    EXPECT_FALSE(request.contains(QStringLiteral("phone")));

    // A new join files the request again and keeps the earlier review.
    put(invitePath, base);
    // Plays the reviewer who turned the request down. The next join must reset the status to
    // pending while leaving reviewedBy, so the service has to merge into the document and not
    // replace it.
    runTask(m_database->merge(QStringLiteral("restaurants/r1/access_requests/") + user.uid,
                              {{QStringLiteral("status"), QStringLiteral("rejected")},
                               {QStringLiteral("reviewedBy"), QStringLiteral("boss")}}));
    runTask(service->requestJoinRestaurant(QStringLiteral("zlt-abcd2345")));
    const Map again = read(QStringLiteral("restaurants/r1/access_requests/") + user.uid);
    EXPECT_EQ(again.value(QStringLiteral("status")).toString(), QStringLiteral("pending"));
    // joinInput keeps the text as it was typed, in lower case, whereas inviteCode holds the
    // upper-case form used for the lookup.
    EXPECT_EQ(again.value(QStringLiteral("joinInput")).toString(), QStringLiteral("zlt-abcd2345"));
    EXPECT_EQ(again.value(QStringLiteral("reviewedBy")).toString(), QStringLiteral("boss"));
}

TEST_F(AppSessionServiceTest, CodesThatCannotBeDocumentIdsAreUnknownWithoutAnyRead)
{
    auto device = newDevice();
    const auto service = serviceFor(*device);
    signUp(*device, QStringLiteral("prober@example.fr"));
    // Firestore document ids may not contain a slash, be \"..\", have the form __name__ or exceed
    // 1500 bytes, and each input breaks one of these rules. With its slashes, the first would also
    // address a different path.
    for (const QString &input : {QStringLiteral("ZLT-A/../../users"), QStringLiteral(".."), QStringLiteral("__zlt__"),
                                 QString(1600, QLatin1Char('A'))}) {
        QString outcome;
        try {
            runTask(service->requestJoinRestaurant(input));
        } catch (const docdb::CloudError &error) {
            outcome = error.toText();
        }
        EXPECT_EQ(outcome, QStringLiteral("[orvanel/not-found] Code QR invitation introuvable ou invalide."))
            << input.left(30).toStdString();
    }
    // The answer is the same as for an unknown code, so the error alone cannot show where it came
    // from. The read count proves that the inputs were refused before any lookup.
    EXPECT_EQ(device->store->readsUnder(QString()), 0);
}

} // namespace

namespace {

// Adds the means to follow one subscription through several document changes, where resolve would
// subscribe anew each time and hide whether the open stream reacts.
class SessionFollowsDocumentsTest : public AppSessionServiceTest {
protected:
    // Waits for the next value after `seen` values and gives it.
    AppSession nextValue(const testsupport::Collected<AppSession> &collected, int seen)
    {
        // The count covers values and errors together, so it matches the index into values only
        // while there are no errors, which the next check confirms. After a timeout, value(seen)
        // gives a default session.
        EXPECT_TRUE(waitUntil([&] { return collected.count() > seen; })) << "no value after " << seen;
        EXPECT_TRUE(collected.errors.isEmpty()) << collected.errors.join(u'\n').toStdString();
        return collected.values.value(seen);
    }
};

TEST_F(SessionFollowsDocumentsTest, SwitchingAMemberOffOrRemovingHerTakesEffectWithoutATokenChange)
{
    auto device = newDevice();
    const auto user = signUp(*device, QStringLiteral("serveuse@example.fr"));
    const QString staff = QStringLiteral("restaurants/r1/staff/") + user.uid;
    const QString legacy = QStringLiteral("restaurants/r1/staff_users/") + user.uid;
    put(QStringLiteral("users/") + user.uid,
        {{QStringLiteral("activeRestaurantId"), QStringLiteral("r1")},
         {QStringLiteral("restaurantIds"), docdb::Array{Value("r1")}}});
    put(staff, member(QStringLiteral("staff"), true));
    put(legacy, member(QStringLiteral("staff"), true));

    const auto service = serviceFor(*device);
    // Created after the sign-up, so the signals of the sign-in itself are not counted and the
    // final check can demand exactly zero.
    QSignalSpy tokens(device->auth.get(), &auth::AuthService::idTokenChanged);
    const auto collected = testsupport::collect(service->watchSession());
    EXPECT_EQ(nextValue(*collected, 0).status, AppSessionStatus::ready);

    // Written by an administrator's device: both member documents switched off.
    put(staff, member(QStringLiteral("staff"), false));
    put(legacy, member(QStringLiteral("staff"), false));
    AppSession off = nextValue(*collected, 1);
    if (off.status == AppSessionStatus::ready) // the first of the two writes alone changes nothing visible
        off = nextValue(*collected, 2);
    EXPECT_EQ(off.status, AppSessionStatus::noRestaurantSelected);
    EXPECT_FALSE(off.isActive);
    EXPECT_TRUE(off.activeRestaurantId.isEmpty());

    // The number of values so far is 2 or 3, depending on whether the extra ready value appeared
    // above, so it is taken from the list and not written as a constant.
    const int beforeReactivation = collected->count();
    // Only the current document is switched on again; the older one still says inactive. The
    // session must nevertheless be ready with the role manager, since the current document takes
    // precedence.
    put(staff, member(QStringLiteral("manager"), true));
    const AppSession back = nextValue(*collected, beforeReactivation);
    EXPECT_EQ(back.status, AppSessionStatus::ready);
    EXPECT_EQ(back.role, QStringLiteral("manager"));

    const int beforeRemoval = collected->count();
    // Once the current document is gone, the older one, still switched off, gives no access
    // either. As before, an intermediate ready value is tolerated, but the one after it must have
    // no restaurant.
    runTask(m_database->remove(staff));
    runTask(m_database->remove(legacy));
    AppSession removed = nextValue(*collected, beforeRemoval);
    if (removed.status == AppSessionStatus::ready)
        removed = nextValue(*collected, beforeRemoval + 1);
    EXPECT_EQ(removed.status, AppSessionStatus::noRestaurantSelected);
    // Without this check, a token refresh in the background could have caused the new sessions,
    // and the test would say nothing about the documents being watched.
    EXPECT_EQ(tokens.count(), 0) << "the session followed the documents, not a token refresh";
}

TEST_F(SessionFollowsDocumentsTest, AnApprovedNewcomerEntersAtOnceAndUnrelatedChangesYieldNothing)
{
    auto device = newDevice();
    const auto user = signUp(*device, QStringLiteral("nouvelle@example.fr"));
    const auto service = serviceFor(*device);
    const auto collected = testsupport::collect(service->watchSession());
    // This first value has to arrive before the writes below; otherwise the approval could already
    // be part of it and there would be no second value to wait for.
    const AppSession waiting = nextValue(*collected, 0);
    EXPECT_EQ(waiting.status, AppSessionStatus::noRestaurantSelected);
    EXPECT_TRUE(waiting.isActive);

    // A change that does not alter the session, then the approval's writes.
    runTask(m_database->merge(QStringLiteral("users/") + user.uid, {{QStringLiteral("phone"), QStringLiteral("06")}}));
    // The batch stores the membership and the link to r2 together, so no session can be computed
    // from a user document that names r2 while the member document is still missing.
    docdb::WriteBatch approval;
    approval.merge(QStringLiteral("restaurants/r2/staff/") + user.uid, member(QStringLiteral("staff"), true));
    approval.merge(QStringLiteral("users/") + user.uid,
                   {{QStringLiteral("activeRestaurantId"), QStringLiteral("r2")},
                    {QStringLiteral("restaurantIds"), docdb::Array{Value("r2")}}});
    runTask(m_database->commit(approval));

    // Index 1 must already be the approved session. A value caused by the phone number would take
    // this place and push the approval to index 2.
    const AppSession approved = nextValue(*collected, 1);
    EXPECT_EQ(approved.status, AppSessionStatus::ready);
    EXPECT_EQ(approved.activeRestaurantId, QStringLiteral("r2"));
    EXPECT_EQ(collected->count(), 2) << "the unrelated change yielded a value of its own";
}

} // namespace
