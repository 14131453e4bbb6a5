/*
 * Runs the membership side of a restaurant: deciding access requests, changing roles and active
 * state, issuing and cancelling invitations, and listing all three kinds of record. Each change
 * starts with requireAdmin, which looks up the caller's own member document again and returns the
 * profile whose uid is recorded as reviewer or creator where one is stored. Approval gathers its
 * writes in one batch, whereas role and status changes merge the staff document and then the
 * legacy one. The watches turn snapshots into sorted or converted lists and capture a shared
 * pointer to the repository, so it must be owned by one.
 */
#include "auth_repository.h"

#include "core/session/access_paths.h"
#include "core/session/cache_fallback_read.h"
#include "core/session/document_watch.h"
#include "core/session/role.h"
#include "core/session/serial_stream.h"
#include "core/session/session_errors.h"
#include "core/time/clock.h"
#include "platform/docdb/document_path.h"
#include "platform/docdb/field_readers.h"

#include <algorithm>

namespace auth {

using docdb::Map;
using docdb::Value;
namespace paths = core::accesspaths;

namespace {

docdb::CloudError adminRefusal(const QString &message)
{
    return core::accessError(core::accesscodes::insufficientPermissions, message);
}

// One error serves a malformed code, a missing invitation and one of another restaurant, so the
// caller cannot tell from it that a foreign code exists.
docdb::CloudError inviteNotFound()
{
    return core::accessError(docdb::codes::notFound, QStringLiteral("Invitation introuvable."));
}

// Sort key for requests, lowest first. The match is exact and case-sensitive: "pending" gives 0,
// but "Pending" or an empty status gives 3 and lands after the rejected ones.
int statusRank(const QString &status)
{
    if (status == QLatin1String("pending"))
        return 0;
    if (status == QLatin1String("approved"))
        return 1;
    if (status == QLatin1String("rejected"))
        return 2;
    return 3;
}

// A missing date counts as 1970, so under the newest-first sorts below an undated record falls
// behind the dated ones of its group.
QDateTime orEpoch(const std::optional<QDateTime> &date)
{
    return date.value_or(QDateTime::fromMSecsSinceEpoch(0));
}

// Outside the coroutines: g++ 12 mishandles braced lists inside them.
QStringList restaurantNameKeys()
{
    // The order is the priority: restaurantDisplayName takes the first key that holds non-blank
    // text.
    return {QStringLiteral("name"), QStringLiteral("restaurantName"), QStringLiteral("displayName")};
}

docdb::Query inCollection(const QString &collectionPath)
{
    docdb::Query query;
    query.collectionPath = collectionPath;
    return query;
}

// The administrator's entry wins unless it is blank, and the result is trimmed either way. Given "
// " and stored " Ana " it returns "Ana", so a blank entry keeps the requester's value rather than
// clearing it.
QString nonBlankOr(const QString &given, const QString &stored)
{
    return given.trimmed().isEmpty() ? stored.trimmed() : given.trimmed();
}

} // namespace

// Reads the caller's own member record on each call instead of relying on a profile loaded
// earlier, so a role or status changed since then counts. The profile is returned so that callers
// can record who acted.
QCoro::Task<AppUserProfile> AuthRepository::requireAdmin(QString refusal)
{
    const auto user = m_auth.currentUser();
    // Must come first: the lines below dereference the user and build paths from the restaurant
    // id.
    if (!user || !hasScopedRestaurant())
        throw adminRefusal(refusal);
    std::optional<AppUserProfile> profile;
    const auto staff = co_await m_store.getDocument(staffDoc(user->uid));
    // The legacy record is consulted only when there is no staff document. A staff document with a
    // lesser role therefore stands, even if the legacy one still says admin.
    if (staff.exists) {
        profile = profileFromStaffMap(staff.data, user->uid, user);
    } else {
        const auto legacy = co_await m_store.getDocument(legacyUserDoc(user->uid));
        if (legacy.exists)
            profile = profileFromLegacyMap(legacy.data, user->uid);
    }
    // A deactivated administrator keeps the role on paper but has lost the rights.
    if (!profile || profile->role.trimmed().toLower() != QLatin1String("admin") || !profile->active)
        throw adminRefusal(refusal);
    co_return *profile;
}

// Guards the writes to an invitation: await it before merging into inviteDoc, with the very code
// that the merge will use. The code becomes part of a document path, so it is checked as a single
// segment before that path is built.
QCoro::Task<void> AuthRepository::requireInviteOfThisRestaurant(QString code)
{
    // An invitation of another restaurant is none of this administrator's business.
    if (!docdb::paths::isValidSegment(code))
        throw inviteNotFound();
    const auto invite = co_await m_store.getDocument(paths::inviteDoc(code));
    // Existence is tested first, so a missing document is never parsed. The stored id is trimmed
    // because m_restaurantId is trimmed too.
    if (!invite.exists || RestaurantInvite::fromSnapshot(invite).restaurantId.trimmed() != m_restaurantId)
        throw inviteNotFound();
}

// Turns a pending request into a membership. All checks run before the single commit at the end,
// so a refusal, a missing request or a bad invitation leaves the store unchanged. The batch covers
// the member in both places, the user's link to the restaurant, the request and, if there is one,
// the invitation.
QCoro::Task<void> AuthRepository::approveAccessRequest(AccessApproval approval)
{
    const auto admin = co_await requireAdmin(QStringLiteral("Seul un admin peut valider une demande."));
    const QString userId = approval.userId.trimmed();
    const auto snapshot = co_await m_store.getDocument(paths::accessRequestDoc(m_restaurantId, userId));
    if (!snapshot.exists)
        throw core::accessError(docdb::codes::notFound, QStringLiteral("Demande introuvable."));
    const auto request = RestaurantAccessRequest::fromSnapshot(snapshot, m_restaurantId);
    // A request that is no longer pending stops here, so a repeated approval does not write the
    // member record again.
    if (!request.isPending())
        throw core::accessError(docdb::codes::failedPrecondition, QStringLiteral("Cette demande a deja ete traitee."));

    // The role comes from the administrator's approval, not from what the request or the
    // invitation says.
    const QString role = core::normalizeRole(approval.role);
    const QString email = request.email.trimmed();
    const QString displayName = nonBlankOr(approval.displayName, request.displayName);
    const QString phone = nonBlankOr(approval.phone, request.phone);
    const QString jobTitle = nonBlankOr(approval.jobTitle, request.jobTitle);
    // The user name the requester chose at sign-up, when the request carries one.
    QString username =
        docdb::fields::optionalText(snapshot.data, QStringLiteral("username")).value_or(QString()).trimmed();
    // Fallback chain for the user name. With none in the request, a display name "Ana B" is used
    // as it is; if that is empty too, the part of the email before the first @ is taken. An email
    // without an @ leaves the name empty.
    if (username.isEmpty())
        username = displayName;
    if (username.isEmpty() && email.contains(QLatin1Char('@')))
        username = email.section(QLatin1Char('@'), 0, 0);
    // A request that names no provider is recorded as a password account.
    const QString provider =
        docdb::fields::optionalText(snapshot.data, QStringLiteral("provider")).value_or(QStringLiteral("password"));
    const bool emailVerified = docdb::fields::isTrue(snapshot.data, QStringLiteral("emailVerified"));
    const QString inviteCode = request.inviteCode.trimmed();
    // Requests made without an invitation skip this check. A code that fails it aborts the whole
    // approval with the not-found error.
    if (!inviteCode.isEmpty())
        co_await requireInviteOfThisRestaurant(inviteCode);
    // Two forms of the same moment: text for the legacy document, and a marker the server fills in
    // for the others.
    const QString now = nowText();
    const Value serverTime = Value::serverTimestamp();

    Map member;
    member.insert(QStringLiteral("uid"), userId);
    member.insert(QStringLiteral("email"), email);
    member.insert(QStringLiteral("displayName"), displayName);
    member.insert(QStringLiteral("username"), username);
    member.insert(QStringLiteral("phone"), phone);
    member.insert(QStringLiteral("jobTitle"), jobTitle);
    member.insert(QStringLiteral("provider"), provider);
    member.insert(QStringLiteral("emailVerified"), emailVerified);
    member.insert(QStringLiteral("role"), role);
    member.insert(QStringLiteral("active"), true);
    member.insert(QStringLiteral("restaurantId"), m_restaurantId);
    member.insert(QStringLiteral("approvedBy"), admin.uid);
    member.insert(QStringLiteral("approvedAt"), now);
    member.insert(QStringLiteral("updatedAt"), now);
    member.insert(QStringLiteral("createdAt"), now);
    docdb::WriteBatch batch;
    // The order matters: the legacy merge is called while the map still holds text dates. The
    // inserts after it replace three of those dates with server timestamps and add joinedAt, which
    // is meant for the staff document only.
    batch.merge(paths::legacyStaffDoc(m_restaurantId, userId), member);
    member.insert(QStringLiteral("joinedAt"), serverTime);
    member.insert(QStringLiteral("approvedAt"), serverTime);
    member.insert(QStringLiteral("updatedAt"), serverTime);
    member.insert(QStringLiteral("createdAt"), serverTime);
    batch.merge(paths::staffDoc(m_restaurantId, userId), member);

    const Map link = paths::activeRestaurantLink(m_restaurantId);
    // Committed together with the membership, so that the user document points to this restaurant
    // once the member record is there.
    batch.merge(paths::userDoc(userId), link);

    Map review;
    // The decided values go under their own approved keys, and the merge carries none of the
    // requester's keys, so the request still shows what was originally asked for.
    review.insert(QStringLiteral("status"), QStringLiteral("approved"));
    review.insert(QStringLiteral("approvedRole"), role);
    review.insert(QStringLiteral("approvedDisplayName"), displayName);
    review.insert(QStringLiteral("approvedPhone"), phone);
    review.insert(QStringLiteral("approvedJobTitle"), jobTitle);
    review.insert(QStringLiteral("reviewedBy"), admin.uid);
    review.insert(QStringLiteral("reviewedAt"), serverTime);
    review.insert(QStringLiteral("updatedAt"), serverTime);
    batch.merge(paths::accessRequestDoc(m_restaurantId, userId), review);

    // Marks the invitation as spent by this user. Both status and active are set, as they are when
    // an invitation is created or cancelled; keep the two in step.
    if (!inviteCode.isEmpty()) {
        Map used;
        used.insert(QStringLiteral("status"), QStringLiteral("used"));
        used.insert(QStringLiteral("active"), false);
        used.insert(QStringLiteral("usedBy"), userId);
        used.insert(QStringLiteral("usedAt"), serverTime);
        used.insert(QStringLiteral("updatedAt"), serverTime);
        batch.merge(paths::inviteDoc(inviteCode), used);
    }
    co_await m_store.commit(batch);
}

// Merges only the outcome and the reviewer into the request; no member document or user link is
// touched.
QCoro::Task<void> AuthRepository::rejectAccessRequest(QString userId)
{
    const auto admin = co_await requireAdmin(QStringLiteral("Seul un admin peut refuser une demande."));
    Map review;
    review.insert(QStringLiteral("status"), QStringLiteral("rejected"));
    review.insert(QStringLiteral("reviewedBy"), admin.uid);
    review.insert(QStringLiteral("reviewedAt"), Value::serverTimestamp());
    review.insert(QStringLiteral("updatedAt"), Value::serverTimestamp());
    co_await m_store.merge(paths::accessRequestDoc(m_restaurantId, userId.trimmed()), review);
}

// Writes the role to both member records, the staff document first because requireAdmin and the
// lists look there first.
QCoro::Task<void> AuthRepository::updateUserRole(QString role, QString userId)
{
    co_await requireAdmin(QStringLiteral("Seul un admin peut modifier les roles."));
    Map change;
    // Normalised as in approveAccessRequest, so both ways of setting a role store it in the same
    // form.
    change.insert(QStringLiteral("role"), core::normalizeRole(role));
    change.insert(QStringLiteral("updatedAt"), Value::serverTimestamp());
    co_await m_store.merge(staffDoc(userId), change);
    // Replaces the server timestamp in the reused map with a text date, the form used in legacy
    // documents. It has to stay between the two merges.
    change.insert(QStringLiteral("updatedAt"), nowText());
    co_await m_store.merge(legacyUserDoc(userId), change);
}

// Follows the same two-step write as updateUserRole. Nothing is deleted: the member keeps role and
// details, and can be switched on again with the same call.
QCoro::Task<void> AuthRepository::updateUserActiveStatus(bool active, QString userId)
{
    co_await requireAdmin(QStringLiteral("Seul un admin peut activer ou desactiver un compte."));
    Map change;
    change.insert(QStringLiteral("active"), active);
    change.insert(QStringLiteral("updatedAt"), Value::serverTimestamp());
    co_await m_store.merge(staffDoc(userId), change);
    change.insert(QStringLiteral("updatedAt"), nowText());
    co_await m_store.merge(legacyUserDoc(userId), change);
}

// Looks for a usable name in the restaurant document. If "name" is blank and "restaurantName"
// holds " Chez Ana ", the result is "Chez Ana"; if no key has text, the fixed default is returned,
// so an invitation always carries a name.
QCoro::Task<QString> AuthRepository::restaurantDisplayName()
{
    const auto restaurant = co_await m_store.getDocument(activeRestaurantDoc());
    for (const QString &key : restaurantNameKeys()) {
        const QString name = docdb::fields::optionalText(restaurant.data, key).value_or(QString()).trimmed();
        if (!name.isEmpty())
            co_return name;
    }
    co_return QStringLiteral("Orvanel");
}

// Issues an invitation that is tied to no person: the contact fields are stored empty, and the
// invited person's details come later with the access request.
QCoro::Task<RestaurantInvite> AuthRepository::createRestaurantInvite()
{
    const auto admin = co_await requireAdmin(QStringLiteral("Seul un admin peut inviter un utilisateur."));
    const QString name = co_await restaurantDisplayName();
    const QDateTime now = m_clock.now();
    // Computed in UTC from the same reading of the clock as the returned creation date, so the two
    // lie exactly inviteValiditySeconds apart. With 3600 seconds, 23:30 UTC would expire at 00:30
    // the next day.
    const QDateTime expiresAt = now.toUTC().addSecs(inviteValiditySeconds);
    const QString code = newInviteCode();
    // Read again after the awaits above, during which the session may have ended, hence the null
    // check. When the account has no email, the one in the administrator's member profile is
    // stored instead.
    const auto account = m_auth.currentUser();
    const QString accountEmail = account ? account->email.value_or(QString()) : QString();

    Map invite;
    invite.insert(QStringLiteral("inviteCode"), code);
    invite.insert(QStringLiteral("restaurantId"), m_restaurantId);
    invite.insert(QStringLiteral("restaurantName"), name);
    invite.insert(QStringLiteral("email"), QString());
    invite.insert(QStringLiteral("displayName"), QString());
    invite.insert(QStringLiteral("phone"), QString());
    invite.insert(QStringLiteral("jobTitle"), QString());
    // A starting value only: approveAccessRequest stores the role chosen by the administrator and
    // does not read this one.
    invite.insert(QStringLiteral("role"), QStringLiteral("staff"));
    invite.insert(QStringLiteral("inviteType"), QStringLiteral("physical_qr"));
    invite.insert(QStringLiteral("physicalPresenceRequired"), true);
    invite.insert(QStringLiteral("requiresAdminRoleAssignment"), true);
    invite.insert(QStringLiteral("status"), QStringLiteral("active"));
    invite.insert(QStringLiteral("active"), true);
    invite.insert(QStringLiteral("createdBy"), admin.uid);
    invite.insert(QStringLiteral("createdByEmail"), accountEmail.isEmpty() ? admin.email : accountEmail);
    invite.insert(QStringLiteral("createdAt"), Value::serverTimestamp());
    invite.insert(QStringLiteral("updatedAt"), Value::serverTimestamp());
    invite.insert(QStringLiteral("expiresAt"), docdb::Timestamp::fromDateTime(expiresAt));
    // The code serves as document key and is also stored as a field, which lets later calls reach
    // the invitation directly from the code.
    co_await m_store.set(paths::inviteDoc(code), invite);

    // Built from local values instead of reading the document back. The creation date is therefore
    // this device's clock, while the stored one is set by the server; both dates are converted to
    // local time for the caller.
    RestaurantInvite created;
    created.inviteCode = code;
    created.restaurantId = m_restaurantId;
    created.restaurantName = name;
    created.status = QStringLiteral("active");
    created.createdBy = admin.uid;
    created.createdAt = now.toLocalTime();
    created.expiresAt = expiresAt.toLocalTime();
    co_return created;
}

QCoro::Task<void> AuthRepository::deactivateRestaurantInvite(QString inviteCode)
{
    const auto admin = co_await requireAdmin(QStringLiteral("Seul un admin peut annuler une invitation."));
    // Accepts a code as typed by hand: " ab12 " becomes "AB12". The check and the merge below must
    // both use this cleaned form.
    const QString code = inviteCode.trimmed().toUpper();
    // Has to precede the merge, or an administrator could cancel an invitation belonging to
    // another restaurant.
    co_await requireInviteOfThisRestaurant(code);
    Map cancel;
    cancel.insert(QStringLiteral("status"), QStringLiteral("cancelled"));
    cancel.insert(QStringLiteral("active"), false);
    cancel.insert(QStringLiteral("cancelledBy"), admin.uid);
    cancel.insert(QStringLiteral("cancelledAt"), Value::serverTimestamp());
    cancel.insert(QStringLiteral("updatedAt"), Value::serverTimestamp());
    co_await m_store.merge(paths::inviteDoc(code), cancel);
}

// Converts a staff snapshot, or reads the legacy collection when that snapshot is empty. The two
// sources are never mixed: a single staff document is enough for the legacy list to be left out.
// The snapshot is taken by value because the coroutine may suspend.
QCoro::Task<QList<AppUserProfile>> AuthRepository::staffUsersFrom(docdb::QuerySnapshot staff)
{
    QList<AppUserProfile> profiles;
    if (!staff.docs.isEmpty()) {
        // The as_const keeps the loop from detaching the shared Qt list. No fallback user is
        // passed, since these rows are not about the signed-in account.
        for (const auto &doc : std::as_const(staff.docs))
            profiles.append(profileFromStaffMap(doc.data, doc.id(), std::nullopt));
        co_return profiles;
    }
    const docdb::Query legacyQuery =
        inCollection(activeRestaurantDoc() + QStringLiteral("/staff_users")).orderedBy(QStringLiteral("displayName"));
    const auto legacy = co_await core::readWithCacheFallback(m_store, legacyQuery);
    for (const auto &doc : std::as_const(legacy.docs))
        profiles.append(profileFromLegacyMap(doc.data, doc.id()));
    co_return profiles;
}

QCoro::Task<QList<AppUserProfile>> AuthRepository::fetchStaffUsers()
{
    // Without a restaurant the answer is an empty list, not an error as in requireAdmin.
    if (!hasScopedRestaurant())
        co_return QList<AppUserProfile>{};
    const docdb::Query query =
        inCollection(activeRestaurantDoc() + QStringLiteral("/staff")).orderedBy(QStringLiteral("displayName"));
    const auto staff = co_await core::readWithCacheFallback(m_store, query);
    co_return co_await staffUsersFrom(staff);
}

// Each snapshot may need a further read of the legacy collection, so the conversion is a task run
// through serialMap, unlike the plain functions that the other two watches give to watchQuery.
state::Stream<QList<AppUserProfile>> AuthRepository::watchStaffUsers()
{
    if (!hasScopedRestaurant())
        return state::Stream<QList<AppUserProfile>>::value({});
    const docdb::Query query =
        inCollection(activeRestaurantDoc() + QStringLiteral("/staff")).orderedBy(QStringLiteral("displayName"));
    // Asks for metadata changes as well, so the list can be emitted again though no member field
    // has changed.
    const auto events = core::queryEvents(m_store, query, docdb::ListenOptions{.includeMetadataChanges = true});
    // The lambda's copy keeps the repository alive while the mapping is held, as staffUsersFrom
    // itself has only a bare this. Calling shared_from_this on an object not owned by a shared_ptr
    // throws.
    auto self = shared_from_this();
    return core::serialMap<core::QueryEvent, QList<AppUserProfile>>(events, [self](core::QueryEvent event) {
        // An event holds either a failure or a snapshot. The lambda is no coroutine, so the
        // exception leaves it directly, before any task is returned.
        if (const auto *failure = std::get_if<std::exception_ptr>(&event))
            std::rethrow_exception(*failure);
        return self->staffUsersFrom(std::get<docdb::QuerySnapshot>(std::move(event)));
    });
}

state::Stream<QList<RestaurantAccessRequest>> AuthRepository::watchAccessRequests()
{
    using Requests = QList<RestaurantAccessRequest>;
    if (!hasScopedRestaurant())
        return state::Stream<Requests>::value({});
    // No order is requested from the store, because the wanted one depends on statusRank, which is
    // not a stored field.
    const docdb::Query query = inCollection(activeRestaurantDoc() + QStringLiteral("/access_requests"));
    auto self = shared_from_this();
    return core::watchQuery(
        m_storeHandle, query,
        [self](const docdb::QuerySnapshot &snapshot) {
            Requests requests;
            for (const auto &doc : snapshot.docs)
                requests.append(RestaurantAccessRequest::fromSnapshot(doc, self->m_restaurantId));
            // Sorts by status group, then newest first. A pending request from Monday, an approved
            // one from Tuesday and a pending one from Wednesday come out as Wednesday, Monday,
            // Tuesday. Equal entries keep their snapshot order.
            std::stable_sort(requests.begin(), requests.end(), [](const auto &a, const auto &b) {
                const int rankA = statusRank(a.status);
                const int rankB = statusRank(b.status);
                return rankA != rankB ? rankA < rankB : orEpoch(a.createdAt) > orEpoch(b.createdAt);
            });
            return requests;
        },
        docdb::ListenOptions{});
}

state::Stream<QList<RestaurantInvite>> AuthRepository::watchRestaurantInvites()
{
    using Invites = QList<RestaurantInvite>;
    if (!hasScopedRestaurant())
        return state::Stream<Invites>::value({});
    // Invitations of all restaurants share this top-level collection, unlike staff and requests,
    // which sit under the restaurant document; the filter is what limits the list to this one.
    const docdb::Query query = inCollection(QStringLiteral("restaurant_invites")).where(
        QStringLiteral("restaurantId"), docdb::FilterOp::Equal, m_restaurantId);
    auto self = shared_from_this();
    return core::watchQuery(
        m_storeHandle, query,
        [self](const docdb::QuerySnapshot &snapshot) {
            // Read once per snapshot so that every comparison uses the same moment. An invitation
            // expiring halfway through the sort would otherwise give contradictory answers, which
            // std::stable_sort does not allow. The order is worked out again only when a new
            // snapshot arrives.
            const QDateTime now = self->m_clock.now();
            Invites invites;
            for (const auto &doc : snapshot.docs)
                invites.append(RestaurantInvite::fromSnapshot(doc));
            std::stable_sort(invites.begin(), invites.end(), [&now](const auto &a, const auto &b) {
                const bool activeA = a.isActive(now);
                const bool activeB = b.isActive(now);
                // Usable invitations come first, and within each group the newest leads.
                return activeA != activeB ? activeA : orEpoch(a.createdAt) > orEpoch(b.createdAt);
            });
            return invites;
        },
        docdb::ListenOptions{});
}

} // namespace auth
