/*
 * Works out the session of the signed-in account from its user document and membership documents,
 * and keeps a stream of it current. Token changes and changes in followed documents queue events;
 * a single drain loop per watch resolves them in order, delivers the value, then follows the
 * documents that value depends on. Beside it stand the writes that change a session: activating a
 * restaurant, creating one and asking to join one. Each requires a signed-in user, writes, then
 * forces a token refresh.
 */
#include "app_session_service.h"

#include "access_paths.h"
#include "cache_fallback_read.h"
#include "role.h"
#include "session_errors.h"

#include "core/format/iso_date_time.h"
#include "core/time/clock.h"
#include "platform/docdb/document_path.h"

#include <QDebug>

namespace core {

using docdb::Map;
using docdb::Value;

// The default value stands for no membership; readMembership returns it for missing and unreadable
// documents alike.
struct AppSessionService::SessionMembership {
    QString role = QStringLiteral("staff");
    bool active = false;
    bool exists = false;
};

// An invitation that has passed its checks: restaurantId is not empty and inviteCode is in upper
// case. The other texts may be empty.
struct AppSessionService::ResolvedJoinInvite {
    QString inviteCode;
    QString restaurantId;
    QString restaurantName;
    QString invitedEmail;
    QString displayName;
    QString phone;
    QString jobTitle;
};

namespace {

// A null value gives an empty text, so callers only need to test isEmpty().
QString trimmedText(const Map &map, const QString &key)
{
    const Value value = map.value(key);
    return value.isNull() ? QString() : value.toText().trimmed();
}

// Keeps the stored order, which matters because the first id may become the active restaurant.
// Nulls, blanks and repeats are dropped after trimming: [" a", "a", "", "b"] gives [a, b].
QStringList parseRestaurantIds(const Value &value)
{
    QStringList ids;
    if (!value.isArray())
        return ids;
    for (const Value &entry : value.toArray()) {
        if (entry.isNull())
            continue;
        const QString id = entry.toText().trimmed();
        if (!id.isEmpty() && !ids.contains(id))
            ids.append(id);
    }
    return ids;
}

// The explicit choice wins, then the first linked restaurant, then the single "restaurantId" key.
// Empty when none of them names one.
QString resolveActiveRestaurantId(const Map &userDoc, const QStringList &restaurantIds)
{
    const QString active = trimmedText(userDoc, QStringLiteral("activeRestaurantId"));
    if (!active.isEmpty())
        return active;
    if (!restaurantIds.isEmpty())
        return restaurantIds.first();
    return trimmedText(userDoc, QStringLiteral("restaurantId"));
}

QStringList nonBlankProviderIds(const auth::AuthUser &user)
{
    QStringList ids;
    for (const QString &id : user.providerIds) {
        if (!id.trimmed().isEmpty())
            ids.append(id);
    }
    return ids;
}

// What sign-up asked, kept on the user document until a restaurant takes the account in.
struct SignUpProfile {
    QString username;
    QString phone;
    QString jobTitle;
};

// A missing document gives an empty profile, so callers need no separate case for it.
SignUpProfile signUpProfile(const std::optional<docdb::DocumentSnapshot> &userDoc)
{
    if (!userDoc || !userDoc->exists)
        return {};
    const Map &data = userDoc->data;
    return {trimmedText(data, QStringLiteral("username")), trimmedText(data, QStringLiteral("phone")),
            trimmedText(data, QStringLiteral("jobTitle"))};
}

// The sign-in method the account uses ("password" for every account of this system).
QString signInProvider(const auth::AuthUser &user)
{
    const QStringList ids = nonBlankProviderIds(user);
    return ids.isEmpty() ? QStringLiteral("password") : ids.first();
}

// The keys every writer of the user document uses to record the account.
Map accountKeys(const auth::AuthUser &user)
{
    return {
        {QStringLiteral("uid"), user.uid},
        {QStringLiteral("displayName"), user.displayName.value_or(QString())},
        {QStringLiteral("email"), user.email.value_or(QString())},
        {QStringLiteral("updatedAt"), Value::serverTimestamp()},
        {QStringLiteral("createdAt"), Value::serverTimestamp()},
    };
}

// The restaurant, both member records of its creator and the link on the user document go into one
// batch, to be committed together. The creator becomes an active admin.
docdb::WriteBatch restaurantCreationBatch(const QString &id, const RestaurantCreation &restaurant,
                                          const auth::AuthUser &user, const SignUpProfile &profile,
                                          const QString &nowText)
{
    // Blank after trimming counts as not given: EUR and Europe/Paris are then written below.
    const QString currency = restaurant.currency.trimmed();
    const QString timezone = restaurant.timezone.trimmed();
    const QString email = user.email.value_or(QString());
    const QString displayName = user.displayName.value_or(QString());
    // The username asked at sign-up wins over the account's display name; both may be empty.
    const QString username = profile.username.isEmpty() ? displayName : profile.username;
    const QString provider = signInProvider(user);
    const Value serverTime = Value::serverTimestamp();
    docdb::WriteBatch batch;
    batch.merge(accesspaths::restaurantDoc(id),
                {
                    {QStringLiteral("restaurantId"), id},
                    {QStringLiteral("name"), restaurant.name.trimmed()},
                    {QStringLiteral("createdAt"), serverTime},
                    {QStringLiteral("createdBy"), user.uid},
                    {QStringLiteral("currency"), currency.isEmpty() ? QStringLiteral("EUR") : currency},
                    {QStringLiteral("timezone"), timezone.isEmpty() ? QStringLiteral("Europe/Paris") : timezone},
                    {QStringLiteral("address"), restaurant.address.trimmed()},
                    {QStringLiteral("phone"), restaurant.phone.trimmed()},
                    {QStringLiteral("updatedAt"), serverTime},
                });
    batch.merge(accesspaths::staffDoc(id, user.uid),
                {
                    {QStringLiteral("uid"), user.uid},
                    {QStringLiteral("email"), email},
                    {QStringLiteral("displayName"), displayName},
                    {QStringLiteral("username"), username},
                    {QStringLiteral("phone"), profile.phone},
                    {QStringLiteral("jobTitle"), profile.jobTitle},
                    {QStringLiteral("provider"), provider},
                    {QStringLiteral("role"), QStringLiteral("admin")},
                    {QStringLiteral("active"), true},
                    {QStringLiteral("restaurantId"), id},
                    {QStringLiteral("joinedAt"), serverTime},
                    {QStringLiteral("updatedAt"), serverTime},
                });
    // The same member in the older collection, which readMembership consults when the staff
    // document is missing. Unlike that one it records emailVerified, and its times are local text
    // instead of server timestamps.
    batch.merge(accesspaths::legacyStaffDoc(id, user.uid),
                {
                    {QStringLiteral("uid"), user.uid},
                    {QStringLiteral("email"), email},
                    {QStringLiteral("displayName"), displayName},
                    {QStringLiteral("username"), username},
                    {QStringLiteral("phone"), profile.phone},
                    {QStringLiteral("jobTitle"), profile.jobTitle},
                    {QStringLiteral("provider"), provider},
                    {QStringLiteral("role"), QStringLiteral("admin")},
                    {QStringLiteral("restaurantId"), id},
                    {QStringLiteral("active"), true},
                    {QStringLiteral("emailVerified"), user.emailVerified},
                    {QStringLiteral("createdAt"), nowText},
                    {QStringLiteral("updatedAt"), nowText},
                });
    Map userKeys = accountKeys(user);
    // "updatedAt" is in both maps with the same server timestamp, so the overlap changes nothing.
    userKeys.insert(accesspaths::activeRestaurantLink(id));
    batch.merge(accesspaths::userDoc(user.uid), userKeys);
    return batch;
}

// Absence is recorded too, as an entry without data, which sets a document read as missing apart
// from one that was not read.
void noteSeen(SeenDocuments *seen, const docdb::DocumentSnapshot &snapshot)
{
    seen->insert(snapshot.path, snapshot.exists ? std::optional(snapshot.data) : std::nullopt);
}

// Awaits a write that no caller waits for. Taking the task by value keeps it in this coroutine's
// frame, and the catch turns its failure into a log line.
QCoro::Task<void> reportDetachedFailure(QCoro::Task<void> write)
{
    try {
        co_await std::move(write);
    } catch (const std::exception &error) {
        qWarning().noquote() << "Uncaught error:" << error.what();
    }
}

} // namespace

// The handles share ownership while the references give direct access to the same objects. None of
// the three may be null, as they are dereferenced here, and the handles must be initialized before
// the references.
AppSessionService::AppSessionService(std::shared_ptr<auth::AuthService> auth,
                                     std::shared_ptr<docdb::DocumentStore> store, std::shared_ptr<const Clock> clock,
                                     QObject *parent)
    : QObject(parent), m_authHandle(std::move(auth)), m_storeHandle(std::move(store)), m_clockHandle(std::move(clock)),
      m_auth(*m_authHandle), m_store(*m_storeHandle), m_clock(*m_clockHandle)
{
}

namespace {

// The user is the one signed in when the event was queued; none means signed out. The flag
// separates document changes, which may yield nothing, from token changes, which deliver a value
// even if it is the same.
struct SessionEvent {
    std::optional<auth::AuthUser> user;
    bool documentChange = false;
};

} // namespace

// The state behind one watch. The drain coroutine shares ownership of it, so it survives a
// cancellation that comes while a read is awaited.
struct AppSessionService::Watch {
    QList<SessionEvent> pending;
    bool draining = false;
    bool cancelled = false;
    // The value last delivered; a document change that leaves it as it is yields nothing.
    std::optional<AppSession> last;
    std::unique_ptr<FollowedDocuments> followed;
};

state::Stream<AppSession> AppSessionService::watchSession()
{
    // Captured by the stream's function, so the service lives as long as the stream may need it.
    auto self = shared_from_this();
    return state::Stream<AppSession>([self](state::StreamSink<AppSession> sink) {
        auto watch = std::make_shared<Watch>();
        // The watch owns the followed documents, whose callback holds push. A strong pointer in
        // push would close a cycle and the watch would not be freed.
        const std::weak_ptr<Watch> weakWatch = watch;
        const auto push = [self, weakWatch, sink](bool documentChange) {
            const auto watch = weakWatch.lock();
            if (!watch || watch->cancelled)
                return;
            // A resolution still waiting reads the changed documents anyway.
            if (documentChange && !watch->pending.isEmpty())
                return;
            watch->pending.append(SessionEvent{self->m_auth.currentUser(), documentChange});
            // A running drain picks up the new event by itself; a second one would resolve
            // sessions side by side and could deliver them out of order.
            if (!watch->draining)
                self->drain(watch, sink);
        };
        watch->followed = std::make_unique<FollowedDocuments>(self->m_store, [push] { push(true); });
        // The signal connection lives as long as this object, so cancelling only has to release
        // it.
        auto context = std::make_shared<QObject>();
        QObject::connect(&self->m_auth, &auth::AuthService::idTokenChanged, context.get(), [push] { push(false); });
        // Delivers the current session without waiting for a change. It comes after followed is
        // set because the drain it starts uses that object.
        push(false);
        // The closure is the lasting owner of the watch. The flag is raised first so that push and
        // a suspended drain both stop.
        return docdb::ListenerRegistration([watch, context]() mutable {
            watch->cancelled = true;
            watch->followed->clear();
            context.reset();
        });
    });
}

// Takes one event at a time, so values come out in the order of the events although each
// resolution suspends.
QCoro::Task<void> AppSessionService::drain(std::shared_ptr<Watch> watch, state::StreamSink<AppSession> sink)
{
    watch->draining = true;
    while (!watch->pending.isEmpty() && !watch->cancelled) {
        const SessionEvent event = watch->pending.takeFirst();
        SeenDocuments seen;
        std::optional<AppSession> value;
        // Kept until after the cancellation check, so that a cancelled listener receives neither a
        // value nor an error.
        std::exception_ptr failure;
        try {
            value.emplace(co_await readSession(event.user, &seen));
        } catch (...) {
            failure = std::current_exception();
        }
        if (watch->cancelled)
            break;
        if (!value) {
            // Forgetting the last value makes the next success count as new, even if it equals the
            // one delivered before the error. The followed documents stay as they were.
            watch->last.reset();
            sink.addError(failure);
            continue;
        }
        const bool unchanged = watch->last == *value;
        watch->last = *value;
        // Only a document change with an equal result is dropped; a token change passes the same
        // session on again.
        if (!(event.documentChange && unchanged))
            sink.add(*value);
        // A listener may have cancelled from inside the value it received.
        if (watch->cancelled)
            break;
        // The documents read are handed over with the paths, so following starts from the state
        // this value was built on.
        watch->followed->follow(followedPaths(*value), seen);
    }
    watch->draining = false;
}

// The documents whose change can alter the session: the user document, then two member documents
// per restaurant. Two restaurants give five paths; a signed-out session gives none.
QStringList AppSessionService::followedPaths(const AppSession &session)
{
    QStringList paths;
    if (session.status == AppSessionStatus::signedOut || session.uid.isEmpty())
        return paths;
    QStringList restaurants = session.restaurantIds;
    // The active restaurant may be missing from the list, for instance when it came from the
    // single "restaurantId" key or the legacy default.
    if (!session.activeRestaurantId.isEmpty() && !restaurants.contains(session.activeRestaurantId))
        restaurants.prepend(session.activeRestaurantId);
    try {
        paths.append(accesspaths::userDoc(session.uid));
    } catch (const docdb::CloudError &) {
        return paths;
    }
    for (const QString &restaurantId : restaurants) {
        try {
            paths.append(accesspaths::staffDoc(restaurantId, session.uid));
            paths.append(accesspaths::legacyStaffDoc(restaurantId, session.uid));
        } catch (const docdb::CloudError &) {
            // An id that cannot name a document has no member documents to follow.
        }
    }
    return paths;
}

QCoro::Task<AppSession> AppSessionService::readSession(std::optional<auth::AuthUser> eventUser, SeenDocuments *seen)
{
    if (!eventUser)
        co_return AppSession::signedOut();
    co_return co_await readSignedInSession(*eventUser, seen);
}

// Reads the user document, trying to recover when access is denied. A missing document error, a
// failed recovery or a third refusal gives a signed-out session; any other store error goes to the
// caller.
QCoro::Task<AppSession> AppSessionService::readSignedInSession(auth::AuthUser eventUser, SeenDocuments *seen)
{
    try {
        co_await m_auth.getIdToken(false);
    } catch (...) {
        // The token only warms the identity up; the reads below decide.
    }
    int permissionFailures = 0;
    while (true) {
        // Carries the error out of the handler, because the recovery below uses co_await, which
        // C++ does not allow inside a catch block.
        std::optional<docdb::CloudError> failure;
        docdb::DocumentSnapshot userDoc;
        try {
            userDoc = co_await readUserSnapshot(eventUser.uid);
        } catch (const docdb::CloudError &error) {
            failure = error;
        }
        if (!failure) {
            noteSeen(seen, userDoc);
            // Asks for the user again because the awaits above leave time for the account to
            // change; the event's user serves when there is none.
            co_return co_await sessionFromUserDocSnapshot(m_auth.currentUser().value_or(eventUser), userDoc.data, seen);
        }
        if (failure->code() == docdb::codes::notFound)
            co_return AppSession::signedOut();
        if (failure->code() != docdb::codes::permissionDenied)
            throw *failure;
        // The first and second refusals lead to a recovery and another read; the third gives up,
        // which bounds the loop.
        if (++permissionFailures >= 3)
            co_return AppSession::signedOut();
        const auto current = m_auth.currentUser();
        if (!current)
            co_return AppSession::signedOut();
        if (!co_await recoverAfterPermissionDenied(*current))
            co_return AppSession::signedOut();
    }
}

QCoro::Task<docdb::DocumentSnapshot> AppSessionService::readUserSnapshot(QString uid)
{
    co_return co_await readWithCacheFallback(m_store, accesspaths::userDoc(uid));
}

// Forces a new token, then uses a write of the account keys as the test: if it succeeds, the
// caller reads the user document again. The merge also puts the basic account keys in place.
QCoro::Task<bool> AppSessionService::recoverAfterPermissionDenied(auth::AuthUser user)
{
    try {
        co_await m_auth.getIdToken(true);
    } catch (...) {
        // A refused refresh still lets the write below tell whether access is back.
    }
    try {
        const Map keys = accountKeys(user);
        co_await m_store.merge(accesspaths::userDoc(user.uid), keys);
        co_return true;
    } catch (...) {
        co_return false;
    }
}

// Chooses a candidate restaurant and accepts it only if the account has an active membership
// there. Otherwise it tries the linked restaurants in order, and without a match the session stays
// without a selected restaurant.
QCoro::Task<AppSession> AppSessionService::sessionFromUserDocSnapshot(auth::AuthUser user, Map userDoc,
                                                                      SeenDocuments *seen)
{
    AppSession session;
    session.uid = user.uid;
    session.email = user.email.value_or(QString());
    session.displayName = user.displayName.value_or(QString());
    session.providerIds = nonBlankProviderIds(user);
    session.restaurantIds = parseRestaurantIds(userDoc.value(QStringLiteral("restaurantIds")));

    QString candidate = resolveActiveRestaurantId(userDoc, session.restaurantIds);
    if (candidate.isEmpty()) {
        candidate = co_await resolveLegacyDefaultRestaurantIdForUser(user.uid, seen);
        // Saves the legacy find on the user document, so that later resolutions can start from it
        // without this lookup.
        if (!candidate.isEmpty())
            linkActiveRestaurantInBackground(user.uid, candidate);
    }
    // Stays in force unless an active membership is found below.
    session.status = AppSessionStatus::noRestaurantSelected;
    if (candidate.isEmpty()) {
        // With no candidate at all the account still counts as active. When a candidate exists but
        // no membership is active, isActive keeps its default of false.
        session.isActive = true;
        co_return session;
    }

    const auto membership = co_await readMembership(user.uid, candidate, seen);
    if (membership.exists && membership.active) {
        session.status = AppSessionStatus::ready;
        session.activeRestaurantId = candidate;
        session.role = membership.role;
        session.isActive = true;
        co_return session;
    }

    const QString found = co_await resolveFirstAccessibleRestaurantId(user.uid, session.restaurantIds, seen);
    // The candidate was refused above. Finding it again can only mean that its membership changed
    // between the reads, and it is not accepted in this pass.
    if (found.isEmpty() || found == candidate)
        co_return session;
    linkActiveRestaurantInBackground(user.uid, found);
    // The search returns only an id, so the membership is read again for its role, and checked
    // again in case it changed meanwhile.
    const auto foundMembership = co_await readMembership(user.uid, found, seen);
    if (foundMembership.exists && foundMembership.active) {
        session.status = AppSessionStatus::ready;
        session.activeRestaurantId = found;
        session.role = foundMembership.role;
        session.isActive = true;
    }
    co_return session;
}

// Looks for a member document in the default restaurant, in the current collection and then the
// older one. Existence is enough here; the caller still checks through readMembership that the
// member is active.
QCoro::Task<QString> AppSessionService::resolveLegacyDefaultRestaurantIdForUser(QString uid, SeenDocuments *seen)
{
    const QString legacy = accesspaths::legacyDefaultRestaurantId;
    try {
        const auto staff = co_await m_store.getDocument(accesspaths::staffDoc(legacy, uid));
        noteSeen(seen, staff);
        if (staff.exists)
            co_return legacy;
        const auto staffUser = co_await m_store.getDocument(accesspaths::legacyStaffDoc(legacy, uid));
        noteSeen(seen, staffUser);
        if (staffUser.exists)
            co_return legacy;
    } catch (...) {
        // An unreadable legacy membership counts as none.
    }
    co_return QString();
}

// Reads one restaurant after another and stops at the first active membership, so the order of the
// list decides.
QCoro::Task<QString> AppSessionService::resolveFirstAccessibleRestaurantId(QString uid, QStringList restaurantIds,
                                                                          SeenDocuments *seen)
{
    for (const QString &entry : restaurantIds) {
        const QString id = entry.trimmed();
        if (id.isEmpty())
            continue;
        const auto membership = co_await readMembership(uid, id, seen);
        if (membership.exists && membership.active)
            co_return id;
    }
    co_return QString();
}

// Fetches the staff document and turns to the older collection only if it does not exist. A staff
// document with "active" set to false therefore stands, even beside an older record that is still
// active.
QCoro::Task<AppSessionService::SessionMembership> AppSessionService::readMembership(QString uid, QString restaurantId,
                                                                                   SeenDocuments *seen)
{
    try {
        auto snapshot = co_await m_store.getDocument(accesspaths::staffDoc(restaurantId, uid));
        noteSeen(seen, snapshot);
        if (!snapshot.exists) {
            snapshot = co_await m_store.getDocument(accesspaths::legacyStaffDoc(restaurantId, uid));
            noteSeen(seen, snapshot);
        }
        if (snapshot.exists) {
            const Value active = snapshot.data.value(QStringLiteral("active"));
            SessionMembership membership;
            membership.role = normalizeRole(trimmedText(snapshot.data, QStringLiteral("role")));
            // Only an explicit false deactivates a member; a missing or non-boolean value counts
            // as active.
            membership.active = !(active.isBool() && !active.toBool());
            membership.exists = true;
            co_return membership;
        }
    } catch (...) {
        // An unreadable membership counts as none.
    }
    co_return SessionMembership{};
}

// Does not hold up the session being resolved; a failed write is logged and the session is
// delivered all the same.
void AppSessionService::linkActiveRestaurantInBackground(const QString &uid, const QString &restaurantId)
{
    reportDetachedFailure(m_store.merge(accesspaths::userDoc(uid), accesspaths::activeRestaurantLink(restaurantId)));
}

// Returns a copy, so that a caller keeps the same account across its awaits even if the signed-in
// user changes.
auth::AuthUser AppSessionService::requireUser() const
{
    const auto user = m_auth.currentUser();
    if (!user)
        throw notSignedInError();
    return *user;
}

QCoro::Task<void> AppSessionService::refreshSession()
{
    try {
        co_await m_auth.getIdToken(true);
    } catch (...) {
        // The write is done; the session follows at the next token change anyway.
    }
}

// Membership is not checked here. The next resolution reads it and may settle on another linked
// restaurant.
QCoro::Task<void> AppSessionService::setActiveRestaurantId(QString restaurantId)
{
    const auto user = requireUser();
    const QString id = restaurantId.trimmed();
    if (id.isEmpty())
        throw accessError(docdb::codes::invalidArgument, QStringLiteral("Restaurant actif invalide."));
    const Map link = accesspaths::activeRestaurantLink(id);
    co_await m_store.merge(accesspaths::userDoc(user.uid), link);
    co_await refreshSession();
}

QCoro::Task<QString> AppSessionService::createRestaurant(RestaurantCreation restaurant)
{
    const auto user = requireUser();
    if (restaurant.name.trimmed().isEmpty())
        throw accessError(docdb::codes::invalidArgument, QStringLiteral("Le nom du restaurant est obligatoire."));
    // Made before any write, because the documents in the batch need it in their paths and fields.
    const QString id = docdb::paths::autoId();
    // Read for the username, phone and job title given at sign-up, which are copied into the
    // creator's member records.
    const auto userDoc = co_await readKnownWithCacheFallback(m_store, accesspaths::userDoc(user.uid));
    const docdb::WriteBatch batch =
        restaurantCreationBatch(id, restaurant, user, signUpProfile(userDoc), toLocalIsoText(m_clock.now()));
    co_await m_store.commit(batch);
    co_await refreshSession();
    co_return id;
}

// Files a pending request and grants no membership. The result is the restaurant's name for
// display, or its id when the invitation has no name.
QCoro::Task<QString> AppSessionService::requestJoinRestaurant(QString input)
{
    const auto user = requireUser();
    const QString joinInput = input.trimmed();
    if (joinInput.isEmpty())
        throw accessError(docdb::codes::invalidArgument,
                          QStringLiteral("Le code d'invitation ou identifiant restaurant est requis."));
    const auto invite = co_await resolveInviteFromJoinInput(joinInput, user);
    if (!invite)
        throw accessError(docdb::codes::notFound, QStringLiteral("Code QR invitation introuvable ou invalide."));

    const auto userDoc = co_await readKnownWithCacheFallback(m_store, accesspaths::userDoc(user.uid));
    const SignUpProfile profile = signUpProfile(userDoc);
    // A copy, so that gaps can be filled from the sign-up profile; a phone or job title on the
    // invitation takes precedence.
    ResolvedJoinInvite filed = *invite;
    if (filed.phone.isEmpty())
        filed.phone = profile.phone;
    if (filed.jobTitle.isEmpty())
        filed.jobTitle = profile.jobTitle;
    Map request = joinRequestKeys(filed, user, joinInput);
    // Added only when known, so that the merge does not blank a username stored earlier.
    if (!profile.username.isEmpty())
        request.insert(QStringLiteral("username"), profile.username);
    // The path holds the user's id, so asking the same restaurant again updates the one request.
    co_await m_store.merge(accesspaths::accessRequestDoc(invite->restaurantId, user.uid), request);

    // Carries no restaurant link: the request is still pending and the account is not yet a
    // member.
    const Map account = accountKeys(user);
    co_await m_store.merge(accesspaths::userDoc(user.uid), account);
    co_await refreshSession();
    co_return invite->restaurantName.isEmpty() ? invite->restaurantId : invite->restaurantName;
}

docdb::Map AppSessionService::joinRequestKeys(const ResolvedJoinInvite &invite, const auth::AuthUser &user,
                                              const QString &joinInput)
{
    // A name written on the invitation wins over the one on the account.
    const QString displayName = invite.displayName.isEmpty() ? user.displayName.value_or(QString()) : invite.displayName;
    Map request = {
        {QStringLiteral("userId"), user.uid},
        {QStringLiteral("restaurantId"), invite.restaurantId},
        {QStringLiteral("restaurantName"), invite.restaurantName},
        {QStringLiteral("email"), user.email.value_or(QString())},
        {QStringLiteral("displayName"), displayName},
        {QStringLiteral("status"), QStringLiteral("pending")},
        {QStringLiteral("requestType"), QStringLiteral("physical_qr_join_request")},
        {QStringLiteral("requestedRole"), QStringLiteral("staff")},
        {QStringLiteral("joinInput"), joinInput},
        {QStringLiteral("inviteCode"), invite.inviteCode},
        {QStringLiteral("physicalPresenceRequired"), true},
        {QStringLiteral("requiresAdminRoleAssignment"), true},
        {QStringLiteral("provider"), signInProvider(user)},
        {QStringLiteral("emailVerified"), user.emailVerified},
        {QStringLiteral("createdAt"), Value::serverTimestamp()},
        {QStringLiteral("updatedAt"), Value::serverTimestamp()},
    };
    // These three keys are left out when blank, so a repeated request does not overwrite earlier
    // values with empty text.
    if (!invite.invitedEmail.isEmpty())
        request.insert(QStringLiteral("invitedEmail"), invite.invitedEmail);
    if (!invite.phone.isEmpty())
        request.insert(QStringLiteral("phone"), invite.phone);
    if (!invite.jobTitle.isEmpty())
        request.insert(QStringLiteral("jobTitle"), invite.jobTitle);
    return request;
}

// Text that names no invitation gives nothing. An invitation that exists but cannot be used throws
// an error saying why, and store errors pass through to the caller.
QCoro::Task<std::optional<AppSessionService::ResolvedJoinInvite>>
AppSessionService::resolveInviteFromJoinInput(QString input, auth::AuthUser user)
{
    // Codes are looked up in upper case: " ab12 " reads the document "AB12".
    const QString code = input.trimmed().toUpper();
    // Text that cannot be a document id cannot name an invitation: no read at all.
    if (!docdb::paths::isValidSegment(code))
        co_return std::nullopt;
    docdb::DocumentSnapshot snapshot;
    try {
        snapshot = co_await m_store.getDocument(accesspaths::inviteDoc(code));
    } catch (const docdb::CloudError &) {
        throw;
    } catch (...) {
        co_return std::nullopt;
    }
    if (!snapshot.exists)
        co_return std::nullopt;

    const Map &data = snapshot.data;
    const Value status = data.value(QStringLiteral("status"));
    // A missing status counts as active. The separate "active" key is also checked, and there only
    // an explicit false refuses.
    const QString statusText = status.isNull() ? QStringLiteral("active") : status.toText();
    const Value active = data.value(QStringLiteral("active"));
    if (statusText != QLatin1String("active") || (active.isBool() && !active.toBool()))
        throw accessError(docdb::codes::failedPrecondition, QStringLiteral("Ce code invitation n est plus actif."));

    const auto expiresAt = readLenientDateTime(data.value(QStringLiteral("expiresAt")));
    // An invitation expires at the exact moment given, not just after it. Without a readable date
    // it has no expiry.
    if (expiresAt && !(*expiresAt > m_clock.now()))
        throw accessError(docdb::codes::deadlineExceeded, QStringLiteral("Ce code invitation a expire."));

    // Both addresses are compared trimmed and in lower case. A blank one leaves the invitation
    // open to any account, while an account without an address cannot use a reserved one.
    const QString invitedEmail = trimmedText(data, QStringLiteral("email")).toLower();
    if (!invitedEmail.isEmpty() && invitedEmail != user.email.value_or(QString()).trimmed().toLower())
        throw accessError(docdb::codes::permissionDenied,
                          QStringLiteral("Ce code invitation est reserve a un autre compte."));

    ResolvedJoinInvite invite;
    invite.inviteCode = code;
    invite.restaurantId = trimmedText(data, QStringLiteral("restaurantId"));
    // Without this id there would be no restaurant to file the request under, so the invitation is
    // refused here before anything is written.
    if (invite.restaurantId.isEmpty())
        throw accessError(docdb::codes::invalidArgument, QStringLiteral("Invitation invalide: restaurant manquant."));
    invite.restaurantName = trimmedText(data, QStringLiteral("restaurantName"));
    invite.invitedEmail = invitedEmail;
    invite.displayName = trimmedText(data, QStringLiteral("displayName"));
    invite.phone = trimmedText(data, QStringLiteral("phone"));
    invite.jobTitle = trimmedText(data, QStringLiteral("jobTitle"));
    co_return invite;
}

} // namespace core
