/*
 * Runs the repository's administrator operations against a test database and compares the errors
 * raised and the documents left behind. The fixture signs up one administrator of restaurant r1
 * and gives the cases a repository opened as that account; they seed documents with put, run
 * coroutines through runTask and read the raw documents back. Members are kept in two places,
 * staff with native timestamps and staff_users with ISO text dates, so several expectations come
 * in pairs. After several refusals a further read shows that the stored data kept its former
 * state.
 */
#include "auth_repository_fixture.h"

#include "core/session/app_session_service.h"
#include "features/auth/data/auth_repository.h"

#include <QRegularExpression>

namespace {

using docdb::Map;
using docdb::Value;
using testsupport::errorText;
using testsupport::repository;
using testsupport::runTask;

class MemberAdministrationTest : public testsupport::AccessTest {
protected:
    // The account has to exist before its staff document, since signUp supplies the uid that names
    // it. The repository comes last, opened for the signed-in device with r1 as the active
    // restaurant.
    void SetUp() override
    {
        AccessTest::SetUp();
        m_admin = newDevice();
        m_adminUid = signUp(*m_admin, QStringLiteral("boss@example.fr"), QStringLiteral("Boss")).uid;
        // The padded name makes trimming visible later: invitations and joins report it without
        // the outer spaces.
        put(QStringLiteral("restaurants/r1"), {{QStringLiteral("name"), QStringLiteral(" Chez Zelto ")}});
        // The role is stored capitalised, so the operations run through m_repo succeed only if
        // Admin is recognised as well as admin.
        put(QStringLiteral("restaurants/r1/staff/") + m_adminUid, {{QStringLiteral("role"), QStringLiteral("Admin")}});
        m_repo = repository(*m_admin, QStringLiteral("r1"));
    }


    // Stores a request with the uid as document id and with blanks around e-mail and name, which
    // approval has to trim. It goes straight into the database, so that uid needs no account or
    // session.
    void pendingRequest(const QString &uid, const Map &extra = {})
    {
        Map request = {{QStringLiteral("userId"), uid},
                       {QStringLiteral("email"), QStringLiteral(" Jo.Doe@example.fr ")},
                       {QStringLiteral("displayName"), QStringLiteral(" Jo ")},
                       {QStringLiteral("status"), QStringLiteral("pending")},
                       {QStringLiteral("provider"), QStringLiteral("password")},
                       {QStringLiteral("emailVerified"), true}};
        // Inserted after the defaults, so a key in extra replaces the default of the same name; a
        // blank displayName, for instance, displaces Jo.
        request.insert(extra);
        put(QStringLiteral("restaurants/r1/access_requests/") + uid, request);
    }


    std::shared_ptr<testsupport::Device> m_admin;
    // Names the administrator's staff document and is the value expected in approvedBy,
    // reviewedBy, createdBy and cancelledBy.
    QString m_adminUid;
    std::shared_ptr<auth::AuthRepository> m_repo;
};

// Crosses three callers with six operations, 18 refusals in all, then reads the targets again. The
// message depends on the operation and not on the reason the caller was refused.
TEST_F(MemberAdministrationTest, EveryOperationRefusesAllButActiveAdministrators)
{
    auto other = newDevice();
    const QString manager = signUp(*other, QStringLiteral("manager@example.fr")).uid;
    put(QStringLiteral("restaurants/r1/staff/") + manager, {{QStringLiteral("role"), QStringLiteral("manager")}});
    auto third = newDevice();
    const QString retired = signUp(*third, QStringLiteral("retired@example.fr")).uid;
    // Owner counts as administrator elsewhere in these cases, so it is the false active field that
    // causes the refusal here.
    put(QStringLiteral("restaurants/r1/staff_users/") + retired,
        {{QStringLiteral("role"), QStringLiteral("owner")}, {QStringLiteral("active"), false}});
    pendingRequest(QStringLiteral("u7"));
    // No status is stored, so finding that key at the end would betray a cancellation that went
    // through.
    put(QStringLiteral("restaurant_invites/ZLT-AAAA2222"), {{QStringLiteral("restaurantId"), QStringLiteral("r1")}});

    struct Caller {
        const char *name;
        std::shared_ptr<auth::AuthRepository> repo;
    };
    // The third caller is the real administrator with an empty restaurant id: the account's rights
    // do not help when no restaurant is selected.
    const QList<Caller> callers = {{"manager", repository(*other, QStringLiteral("r1"))},
                                   {"deactivated administrator", repository(*third, QStringLiteral("r1"))},
                                   {"administrator without an active restaurant", repository(*m_admin, QString())}};
    struct Operation {
        const char *message;
        std::function<QCoro::Task<void>(auth::AuthRepository &)> call;
    };
    // Pairs each expected message with a call returning Task<void>. createRestaurantInvite yields
    // an invitation, so its lambda is itself a coroutine that awaits the call and drops the
    // result. The repository reference stays valid because callers owns the object until the loops
    // end.
    const QList<Operation> operations = {
        {"Seul un admin peut valider une demande.",
         [](auth::AuthRepository &r) {
             return r.approveAccessRequest({.displayName = {}, .jobTitle = {}, .phone = {},
                                            .role = QStringLiteral("staff"), .userId = QStringLiteral("u7")});
         }},
        {"Seul un admin peut refuser une demande.",
         [](auth::AuthRepository &r) { return r.rejectAccessRequest(QStringLiteral("u7")); }},
        {"Seul un admin peut modifier les roles.",
         [this](auth::AuthRepository &r) { return r.updateUserRole(QStringLiteral("staff"), m_adminUid); }},
        {"Seul un admin peut activer ou desactiver un compte.",
         [this](auth::AuthRepository &r) { return r.updateUserActiveStatus(false, m_adminUid); }},
        {"Seul un admin peut annuler une invitation.",
         [](auth::AuthRepository &r) { return r.deactivateRestaurantInvite(QStringLiteral("ZLT-AAAA2222")); }},
        {"Seul un admin peut inviter un utilisateur.",
         [](auth::AuthRepository &r) -> QCoro::Task<void> { co_await r.createRestaurantInvite(); }},
    };
    for (const auto &caller : callers) {
        for (const auto &operation : operations) {
            SCOPED_TRACE(std::string(caller.name) + ": " + operation.message);
            EXPECT_EQ(errorText([&] { runTask(operation.call(*caller.repo)); }),
                      QStringLiteral("[firebase_auth/insufficient-permissions] ") + QString::fromUtf8(operation.message));
        }
    }
    EXPECT_EQ(read(QStringLiteral("restaurants/r1/access_requests/u7")).value(QStringLiteral("status")).toString(),
              QStringLiteral("pending"));
    // An accepted role change would have stored staff; the capital in Admin shows that no
    // normalised rewrite took place either.
    EXPECT_EQ(read(QStringLiteral("restaurants/r1/staff/") + m_adminUid).value(QStringLiteral("role")).toString(),
              QStringLiteral("Admin"));
    EXPECT_FALSE(read(QStringLiteral("restaurant_invites/ZLT-AAAA2222")).contains(QStringLiteral("status")));
}

// Follows one approval through all the documents read below: both member entries, the user's
// restaurant link, the request's review fields and the invitation. It then repeats the approval to
// show that a settled request stays settled.
TEST_F(MemberAdministrationTest, ApprovalCreatesTheMembershipLinksTheAccountAndUsesTheInvitation)
{
    pendingRequest(QStringLiteral("u7"), {{QStringLiteral("inviteCode"), QStringLiteral(" ZLT-AAAA2222 ")},
                                          {QStringLiteral("phone"), QStringLiteral(" 01 ")}});
    put(QStringLiteral("restaurant_invites/ZLT-AAAA2222"),
        {{QStringLiteral("restaurantId"), QStringLiteral("r1")}, {QStringLiteral("status"), QStringLiteral("active")}});

    // Blank values from the administrator are filled from the request: the two-space displayName
    // falls back to " Jo " and becomes Jo, the empty phone to " 01 " and becomes 01. Owner is
    // stored as admin, and " u7 " is trimmed before it names a document.
    runTask(m_repo->approveAccessRequest({.displayName = QStringLiteral("  "), .jobTitle = QStringLiteral(" Plonge "),
                                          .phone = {}, .role = QStringLiteral("Owner"), .userId = QStringLiteral(" u7 ")}));

    const Map staff = read(QStringLiteral("restaurants/r1/staff/u7"));
    EXPECT_EQ(staff.value(QStringLiteral("uid")).toString(), QStringLiteral("u7"));
    EXPECT_EQ(staff.value(QStringLiteral("role")).toString(), QStringLiteral("admin"));
    EXPECT_EQ(staff.value(QStringLiteral("displayName")).toString(), QStringLiteral("Jo"));
    EXPECT_EQ(staff.value(QStringLiteral("username")).toString(), QStringLiteral("Jo"));
    EXPECT_EQ(staff.value(QStringLiteral("email")).toString(), QStringLiteral("Jo.Doe@example.fr"));
    EXPECT_EQ(staff.value(QStringLiteral("phone")).toString(), QStringLiteral("01"));
    EXPECT_EQ(staff.value(QStringLiteral("jobTitle")).toString(), QStringLiteral("Plonge"));
    EXPECT_EQ(staff.value(QStringLiteral("active")), Value(true));
    EXPECT_EQ(staff.value(QStringLiteral("emailVerified")), Value(true));
    EXPECT_EQ(staff.value(QStringLiteral("approvedBy")).toString(), m_adminUid);
    // The approval is dated differently in the two member documents: staff holds a timestamp in
    // joinedAt, staff_users an ISO string in approvedAt and no joinedAt.
    EXPECT_TRUE(staff.value(QStringLiteral("joinedAt")).isTimestamp());
    const Map mirror = read(QStringLiteral("restaurants/r1/staff_users/u7"));
    EXPECT_EQ(mirror.value(QStringLiteral("approvedAt")).toString(), QStringLiteral("2026-12-14T15:00:00.000"));
    EXPECT_FALSE(mirror.contains(QStringLiteral("joinedAt")));
    // No users document was put for u7, so both fields come from the approval itself: r1 becomes
    // the active restaurant and the sole entry of the list.
    const Map user = read(QStringLiteral("users/u7"));
    EXPECT_EQ(user.value(QStringLiteral("activeRestaurantId")).toString(), QStringLiteral("r1"));
    EXPECT_EQ(user.value(QStringLiteral("restaurantIds")).toArray(), docdb::Array{Value("r1")});
    const Map request = read(QStringLiteral("restaurants/r1/access_requests/u7"));
    EXPECT_EQ(request.value(QStringLiteral("status")).toString(), QStringLiteral("approved"));
    EXPECT_EQ(request.value(QStringLiteral("approvedRole")).toString(), QStringLiteral("admin"));
    EXPECT_EQ(request.value(QStringLiteral("reviewedBy")).toString(), m_adminUid);
    // Status and active change together, so the invitation's two signs of being spent agree. It
    // was found although the request held its code with blanks around it.
    const Map invite = read(QStringLiteral("restaurant_invites/ZLT-AAAA2222"));
    EXPECT_EQ(invite.value(QStringLiteral("status")).toString(), QStringLiteral("used"));
    EXPECT_EQ(invite.value(QStringLiteral("active")), Value(false));
    EXPECT_EQ(invite.value(QStringLiteral("usedBy")).toString(), QStringLiteral("u7"));
    // An id used before trimming would leave documents under paths with blanks in them, apart from
    // the u7 ones.
    for (const QString &stray : {QStringLiteral("users/ u7 "), QStringLiteral("restaurants/r1/staff/ u7 ")})
        EXPECT_FALSE(exists(stray)) << stray.toStdString();

    // The request is now approved, so even valid arguments are turned down. Name and role differ
    // from the first call, so a write that slipped through would break the staff comparison below.
    const auto approveAgain = [&] {
        runTask(m_repo->approveAccessRequest({.displayName = QStringLiteral("Other"), .jobTitle = {}, .phone = {},
                                              .role = QStringLiteral("staff"), .userId = QStringLiteral("u7")}));
    };
    EXPECT_EQ(errorText(approveAgain),
              QStringLiteral("[orvanel/failed-precondition] Cette demande a deja ete traitee."));
    EXPECT_EQ(read(QStringLiteral("restaurants/r1/staff/u7")), staff) << "a refused approval writes nothing";
    EXPECT_EQ(errorText([&] {
                  runTask(m_repo->approveAccessRequest({.displayName = {}, .jobTitle = {}, .phone = {},
                                                        .role = {}, .userId = QStringLiteral("nobody")}));
              }),
              QStringLiteral("[orvanel/not-found] Demande introuvable."));
}

TEST_F(MemberAdministrationTest, ApprovalNamesAndInvitationEdgeCases)
{
    // Blank names on both sides: the username comes from the e-mail; no code, no invitation written.
    pendingRequest(QStringLiteral("u8"), {{QStringLiteral("displayName"), QStringLiteral(" ")},
                                          {QStringLiteral("status"), Value()}});
    runTask(m_repo->approveAccessRequest({.displayName = {}, .jobTitle = {}, .phone = {},
                                          .role = QStringLiteral("chef"), .userId = QStringLiteral("u8")}));
    const Map staff = read(QStringLiteral("restaurants/r1/staff/u8"));
    EXPECT_EQ(staff.value(QStringLiteral("username")).toString(), QStringLiteral("Jo.Doe"));
    EXPECT_EQ(staff.value(QStringLiteral("role")).toString(), QStringLiteral("staff"));
    // Reading the whole collection also catches an invitation created under an unexpected id,
    // which reading a single path would miss.
    docdb::Query invites;
    invites.collectionPath = QStringLiteral("restaurant_invites");
    EXPECT_TRUE(runTask(m_database->getQuery(invites)).docs.isEmpty());

    // A request carrying another restaurant's invitation is refused whole.
    put(QStringLiteral("restaurant_invites/ZLT-BBBB3333"), {{QStringLiteral("restaurantId"), QStringLiteral("r2")}});
    pendingRequest(QStringLiteral("u9"), {{QStringLiteral("inviteCode"), QStringLiteral("ZLT-BBBB3333")}});
    // The invitation does exist, but under r2; the error says not found rather than naming the
    // other restaurant.
    EXPECT_EQ(errorText([&] {
                  runTask(m_repo->approveAccessRequest({.displayName = {}, .jobTitle = {}, .phone = {},
                                                        .role = QStringLiteral("staff"), .userId = QStringLiteral("u9")}));
              }),
              QStringLiteral("[orvanel/not-found] Invitation introuvable."));
    // Neither the member nor the invitation may be touched, so the invitation has to be checked
    // before any write takes effect.
    EXPECT_FALSE(exists(QStringLiteral("restaurants/r1/staff/u9")));
    EXPECT_FALSE(read(QStringLiteral("restaurant_invites/ZLT-BBBB3333")).contains(QStringLiteral("status")));
}

// No member document is put for u7, so the role and active changes have to create the staff and
// staff_users entries. Both collections are written by each change and must agree on the two
// fields.
TEST_F(MemberAdministrationTest, RejectionRoleAndActiveChangesWriteBothMemberDocuments)
{
    pendingRequest(QStringLiteral("u7"));
    runTask(m_repo->rejectAccessRequest(QStringLiteral(" u7 ")));
    const Map request = read(QStringLiteral("restaurants/r1/access_requests/u7"));
    EXPECT_EQ(request.value(QStringLiteral("status")).toString(), QStringLiteral("rejected"));
    EXPECT_EQ(request.value(QStringLiteral("reviewedBy")).toString(), m_adminUid);

    // The role is trimmed and lower-cased before it is stored. The active change that follows must
    // merge into the documents: replacing them would lose the manager role read below.
    runTask(m_repo->updateUserRole(QStringLiteral(" MANAGER "), QStringLiteral("u7")));
    runTask(m_repo->updateUserActiveStatus(false, QStringLiteral("u7")));
    const Map staff = read(QStringLiteral("restaurants/r1/staff/u7"));
    const Map mirror = read(QStringLiteral("restaurants/r1/staff_users/u7"));
    EXPECT_EQ(staff.value(QStringLiteral("role")).toString(), QStringLiteral("manager"));
    EXPECT_EQ(mirror.value(QStringLiteral("role")).toString(), QStringLiteral("manager"));
    EXPECT_EQ(staff.value(QStringLiteral("active")), Value(false));
    EXPECT_EQ(mirror.value(QStringLiteral("active")), Value(false));
    EXPECT_TRUE(staff.value(QStringLiteral("updatedAt")).isTimestamp());
    EXPECT_EQ(mirror.value(QStringLiteral("updatedAt")).toString(), QStringLiteral("2026-12-14T15:00:00.000"));
}

// An invitation is created on the administrator's device, used on a second one up to its expiry
// and finally cancelled. In between, the administrator of r1 fails to cancel one that belongs to
// r2.
TEST_F(MemberAdministrationTest, InvitationsAreValidFifteenMinutesAndCancelledOnlyInTheirRestaurant)
{
    const auto invite = runTask(m_repo->createRestaurantInvite());
    // I, O, 0 and 1 are left out, which leaves 24 letters and 8 digits, 32 symbols in all.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^ZLT-[A-HJ-NP-Z2-9]{8}$")).match(invite.inviteCode).hasMatch());
    EXPECT_EQ(invite.restaurantName, QStringLiteral("Chez Zelto"));
    EXPECT_EQ(invite.status, QStringLiteral("active"));
    EXPECT_EQ(invite.createdBy, m_adminUid);
    // 900 seconds are the fifteen minutes. The exact match holds only while the device's clock
    // stands still between the creation and this line.
    EXPECT_EQ(invite.expiresAt, m_admin->clock->now().addSecs(900));
    const Map stored = read(QStringLiteral("restaurant_invites/") + invite.inviteCode);
    EXPECT_EQ(stored.value(QStringLiteral("createdByEmail")).toString(), QStringLiteral("boss@example.fr"));
    EXPECT_EQ(stored.value(QStringLiteral("inviteType")).toString(), QStringLiteral("physical_qr"));
    EXPECT_EQ(stored.value(QStringLiteral("active")), Value(true));
    EXPECT_EQ(stored.value(QStringLiteral("expiresAt")).toTimestamp().toLocalDateTime(), *invite.expiresAt);

    // Joining on another device whose clock reaches the expiry.
    auto joiner = newDevice();
    signUp(*joiner, QStringLiteral("new@example.fr"));
    const auto sessions = std::make_shared<core::AppSessionService>(joiner->auth, joiner->store, joiner->clock);
    // At 899 seconds one second is left and the join succeeds. One more makes 900, exactly
    // expiresAt, and the code is refused: the expiry instant itself is already too late.
    joiner->clock->advance(std::chrono::seconds(899));
    EXPECT_EQ(runTask(sessions->requestJoinRestaurant(invite.inviteCode)), QStringLiteral("Chez Zelto"));
    joiner->clock->advance(std::chrono::seconds(1));
    EXPECT_EQ(errorText([&] { runTask(sessions->requestJoinRestaurant(invite.inviteCode)); }),
              QStringLiteral("[orvanel/deadline-exceeded] Ce code invitation a expire."));

    put(QStringLiteral("restaurant_invites/ZLT-BBBB3333"), {{QStringLiteral("restaurantId"), QStringLiteral("r2")}});
    // Lower case is not the cause of this error, as the cancellation further down accepts it; the
    // invitation's restaurant, r2, is.
    EXPECT_EQ(errorText([&] { runTask(m_repo->deactivateRestaurantInvite(QStringLiteral("zlt-bbbb3333"))); }),
              QStringLiteral("[orvanel/not-found] Invitation introuvable."));
    EXPECT_FALSE(read(QStringLiteral("restaurant_invites/ZLT-BBBB3333")).contains(QStringLiteral("status")));

    // The code is trimmed and upper-cased before the lookup, so this altered spelling still
    // reaches the stored document.
    runTask(m_repo->deactivateRestaurantInvite(QStringLiteral(" ") + invite.inviteCode.toLower()));
    const Map cancelled = read(QStringLiteral("restaurant_invites/") + invite.inviteCode);
    EXPECT_EQ(cancelled.value(QStringLiteral("status")).toString(), QStringLiteral("cancelled"));
    EXPECT_EQ(cancelled.value(QStringLiteral("active")), Value(false));
    EXPECT_EQ(cancelled.value(QStringLiteral("cancelledBy")).toString(), m_adminUid);
}

TEST_F(MemberAdministrationTest, ListsAreBuiltFromTheirDocumentsAndSorted)
{
    put(QStringLiteral("restaurants/r1/staff_users/a"),
        {{QStringLiteral("displayName"), QStringLiteral("Bea")}, {QStringLiteral("role"), QStringLiteral("Owner")}});
    // The stored r9 contradicts the path; the list reports r1, the restaurant whose collection
    // holds the document.
    put(QStringLiteral("restaurants/r1/staff_users/b"), {{QStringLiteral("displayName"), QStringLiteral("Al")},
                                                         {QStringLiteral("restaurantId"), QStringLiteral("r9")}});
    // The older staff_users documents are read only while staff is empty, so the administrator's
    // own entry has to go first.
    runTask(m_database->remove(QStringLiteral("restaurants/r1/staff/") + m_adminUid));
    EXPECT_EQ(runTask(m_repo->fetchStaffUsers()).size(), 2) << "without staff documents the older ones are read";
    const auto members = testsupport::collect(m_repo->watchStaffUsers());
    ASSERT_TRUE(testsupport::waitUntil([&] { return members->count() > 0; }));
    const auto legacy = members->values.last();
    ASSERT_EQ(legacy.size(), 2);
    // Al comes before Bea, so the order follows the display name and not the id, where a would
    // lead. A missing role reads as staff and Owner as admin.
    EXPECT_EQ(legacy[0].uid, QStringLiteral("b"));
    EXPECT_EQ(legacy[0].role, QStringLiteral("staff"));
    EXPECT_EQ(legacy[0].restaurantId, QStringLiteral("r1"));
    EXPECT_EQ(legacy[1].role, QStringLiteral("admin"));

    // One document in staff is enough to switch the running watch over: a and b drop out and c
    // alone remains, so the two collections are not merged.
    put(QStringLiteral("restaurants/r1/staff/c"), {{QStringLiteral("displayName"), QStringLiteral("Cy")}});
    // The previous list had two entries, so waiting for a size of one tells the new list from the
    // old.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !members->values.isEmpty() && members->values.last().size() == 1; }));
    EXPECT_EQ(members->values.last()[0].uid, QStringLiteral("c"));

    const auto at = [](int minutes) {
        return Value(docdb::Timestamp::fromDateTime(QDateTime(QDate(2026, 12, 1), QTime(10, minutes))));
    };
    // The entry older has no status and counts as pending, archived is a status outside the usual
    // three, and rejected carries no date.
    const QList<std::pair<QString, Map>> requests = {
        {QStringLiteral("approved"), {{QStringLiteral("status"), QStringLiteral("approved")}, {QStringLiteral("createdAt"), at(3)}}},
        {QStringLiteral("older"), {{QStringLiteral("createdAt"), at(1)}}},
        {QStringLiteral("newer"), {{QStringLiteral("status"), QStringLiteral("pending")}, {QStringLiteral("createdAt"), at(2)}}},
        {QStringLiteral("odd"), {{QStringLiteral("status"), QStringLiteral("archived")}, {QStringLiteral("createdAt"), at(9)}}},
        {QStringLiteral("rejected"), {{QStringLiteral("status"), QStringLiteral("rejected")}}},
    };
    for (const auto &[id, data] : requests)
        put(QStringLiteral("restaurants/r1/access_requests/") + id, data);
    const auto listed = testsupport::collect(m_repo->watchAccessRequests());
    ASSERT_TRUE(testsupport::waitUntil([&] { return listed->count() > 0; }));
    QStringList order;
    for (const auto &request : listed->values.last())
        order.append(request.userId);
    // Status ranks first: pending, approved, rejected, then other values. Among the pending ones
    // the newest leads, 10:02 before 10:01. The entry odd has the latest date, 10:09, and still
    // ends last.
    EXPECT_EQ(order, (QStringList{QStringLiteral("newer"), QStringLiteral("older"), QStringLiteral("approved"),
                                  QStringLiteral("rejected"), QStringLiteral("odd")}));

    const QDateTime now = m_admin->clock->now();
    // Both times are offsets from the administrator's clock; a negative expiresInMinutes gives an
    // invitation that has already expired.
    const auto invite = [&](const char *status, int createdMinutesAgo, int expiresInMinutes) {
        return Map{{QStringLiteral("restaurantId"), QStringLiteral("r1")},
                   {QStringLiteral("status"), QString::fromLatin1(status)},
                   {QStringLiteral("createdAt"), docdb::Timestamp::fromDateTime(now.addSecs(-60 * createdMinutesAgo))},
                   {QStringLiteral("expiresAt"), docdb::Timestamp::fromDateTime(now.addSecs(60 * expiresInMinutes))}};
    };
    put(QStringLiteral("restaurant_invites/ZLT-OLD"), invite("active", 10, 5));
    put(QStringLiteral("restaurant_invites/ZLT-NEW"), invite("active", 2, 13));
    // Stored as active but expired a minute ago, so status alone would wrongly place it among the
    // usable ones.
    put(QStringLiteral("restaurant_invites/ZLT-EXPIRED"), invite("active", 1, -1));
    put(QStringLiteral("restaurant_invites/ZLT-CANCELLED"), invite("cancelled", 0, 15));
    // Invitations of different restaurants share one collection, so this one has to be kept out by
    // its restaurantId.
    put(QStringLiteral("restaurant_invites/ZLT-ELSEWHERE"),
        {{QStringLiteral("restaurantId"), QStringLiteral("r2")}, {QStringLiteral("status"), QStringLiteral("active")}});
    const auto invites = testsupport::collect(m_repo->watchRestaurantInvites());
    ASSERT_TRUE(testsupport::waitUntil([&] { return invites->count() > 0; }));
    QStringList codes;
    for (const auto &entry : invites->values.last())
        codes.append(entry.inviteCode);
    // Usable invitations lead, newest first: NEW is 2 minutes old, OLD 10. The unusable ones
    // follow in the same order, CANCELLED created just now before EXPIRED created a minute ago.
    EXPECT_EQ(codes, (QStringList{QStringLiteral("ZLT-NEW"), QStringLiteral("ZLT-OLD"), QStringLiteral("ZLT-CANCELLED"),
                                  QStringLiteral("ZLT-EXPIRED")}));
}

} // namespace
