/*
 * Connects the sign-in service with the documents that describe an account. Signing in and
 * registering first settle the identity, then pass through ensureProfile, which runs writeProfile
 * and repeats it once if the store denies permission. An account has its own document and, in a
 * restaurant, a membership kept twice: in a legacy document with dates as text and in a staff
 * document with server timestamps. Changes go to both, and reading prefers the staff document. The
 * profile stream follows the signed-in user and reads these documents again at each change.
 */
#include "auth_repository.h"

#include "core/format/iso_date_time.h"
#include "core/session/access_paths.h"
#include "core/session/cache_fallback_read.h"
#include "core/session/role.h"
#include "core/session/serial_stream.h"
#include "core/session/session_errors.h"
#include "core/time/clock.h"
#include "core/time/timer_factory.h"
#include "platform/auth/auth_error.h"
#include "platform/docdb/field_readers.h"

#include <chrono>

namespace auth {

using docdb::Map;
using docdb::Value;
namespace paths = core::accesspaths;

namespace {

// Gives nothing for a missing document, so that the caller can go on to its next source.
std::optional<QString> presentText(const docdb::DocumentSnapshot &snapshot, const QString &key)
{
    if (!snapshot.exists)
        return std::nullopt;
    return docdb::fields::optionalText(snapshot.data, key);
}

QString emailLocalPart(const QString &email)
{
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    // A text without "@" is returned whole; "chef@salle" gives "chef".
    return at < 0 ? email : email.left(at);
}

docdb::CloudError creationFailed()
{
    return core::accessError(core::accesscodes::userCreationFailed, QStringLiteral("Impossible de creer le compte."));
}

} // namespace

// The handles share ownership of the services and the references are shorthand for them, so none
// of the four pointers may be null. The id is trimmed, which turns a blank one into an empty one.
AuthRepository::AuthRepository(std::shared_ptr<AuthService> auth, std::shared_ptr<docdb::DocumentStore> store,
                               const QString &restaurantId, std::shared_ptr<const core::Clock> clock,
                               std::shared_ptr<core::TimerFactory> timers)
    : m_authHandle(std::move(auth)), m_storeHandle(std::move(store)), m_clockHandle(std::move(clock)),
      m_timersHandle(std::move(timers)), m_auth(*m_authHandle), m_store(*m_storeHandle), m_clock(*m_clockHandle),
      m_timers(*m_timersHandle), m_restaurantId(restaurantId.trimmed())
{
}

QString AuthRepository::normalizeLoginToEmail(const QString &text)
{
    // Every path that takes a typed address uses this, so " Chef@Salle " at sign-up and
    // "chef@salle" at sign-in name the same account.
    return text.trimmed().toLower();
}

QString AuthRepository::activeRestaurantDoc() const
{
    return paths::restaurantDoc(hasScopedRestaurant() ? m_restaurantId : paths::legacyDefaultRestaurantId);
}

// Without an active restaurant this points into the legacy default one, so saveCurrentUserProfile
// and readCurrentProfile check for a restaurant before they use it.
QString AuthRepository::staffDoc(const QString &uid) const
{
    return paths::staffDoc(hasScopedRestaurant() ? m_restaurantId : paths::legacyDefaultRestaurantId, uid);
}

QString AuthRepository::legacyUserDoc(const QString &uid) const
{
    return paths::legacyStaffDoc(hasScopedRestaurant() ? m_restaurantId : paths::legacyDefaultRestaurantId, uid);
}

QString AuthRepository::nowText() const
{
    return core::toLocalIsoText(m_clock.now());
}

state::Stream<std::optional<AuthUser>> AuthRepository::authStateChanges() const
{
    auto *auth = &m_auth;
    const std::function<std::optional<AuthUser>()> current = [auth] { return auth->currentUser(); };
    // Each userChanged signal is turned into the user at that moment by calling current, since the
    // stream carries users and not bare signals.
    const auto events = core::signalEvents<std::optional<AuthUser>>(auth, &AuthService::userChanged, current, true);
    return state::Stream<std::optional<AuthUser>>([events](state::StreamSink<std::optional<AuthUser>> sink) {
        return events([sink](const std::optional<AuthUser> &user) { sink.add(user); });
    });
}

QCoro::Task<void> AuthRepository::signInWithEmail(QString email, QString password)
{
    const AuthUser user = co_await m_auth.signInWithEmailAndPassword(normalizeLoginToEmail(email), password);
    // Left unset, the overrides let the stored username, phone and job title stand at a plain
    // sign-in.
    const ProfileOverrides none;
    co_await ensureProfile(user, none);
}

QCoro::Task<std::optional<MailDelivery>> AuthRepository::registerWithEmail(AccountRegistration account)
{
    co_await m_auth.createUserWithEmailAndPassword(normalizeLoginToEmail(account.email), account.password);
    if (!m_auth.currentUser())
        throw creationFailed();
    const QString displayName = account.displayName.trimmed();
    if (!displayName.isEmpty())
        co_await m_auth.updateDisplayName(displayName);
    // Read again after the name update, so that the profile is written with the new display name;
    // the user may also be gone after the wait.
    const auto user = m_auth.currentUser();
    if (!user)
        throw creationFailed();
    // These are set even when the field was left blank, and a set value wins over a stored one in
    // writeProfile.
    ProfileOverrides overrides;
    overrides.username = account.username.trimmed();
    overrides.phone = account.phone.trimmed();
    overrides.jobTitle = account.jobTitle.trimmed();
    co_await ensureProfile(*user, overrides);
    // Nothing to check, so no mail is sent and the caller gets no delivery.
    if (user->emailVerified)
        co_return std::nullopt;
    try {
        auto checking = m_auth.sendEmailVerification();
        const MailDelivery delivery = co_await checking;
        co_return delivery;
    } catch (const docdb::CloudError &error) {
        // The account is made: a check the server cannot send now does not undo it.
        if (error.tag() != authErrorTag
            || (error.code() != codes::mailNotConfigured && error.code() != codes::tooManyRequests))
            throw;
    }
    co_return std::nullopt;
}

QCoro::Task<void> AuthRepository::signOut()
{
    co_await m_auth.signOut();
}

QCoro::Task<MailDelivery> AuthRepository::sendPasswordResetEmail(QString email)
{
    auto sending = m_auth.sendPasswordResetEmail(normalizeLoginToEmail(email));
    const MailDelivery delivery = co_await sending;
    co_return delivery;
}

QString AuthRepository::endedSessionNotice() const
{
    return m_auth.endedSessionNotice();
}

QCoro::Task<void> AuthRepository::ensureProfile(AuthUser user, ProfileOverrides overrides)
{
    // The shared pointer in the closure keeps the repository alive across the waits, even if its
    // provider is rebuilt meanwhile. It requires that the object is owned by a shared_ptr, as the
    // provider creates it.
    auto self = shared_from_this();
    // A named function object: g++ 12 destroys temporaries of a co_await twice.
    std::function<QCoro::Task<void>()> body = [self, user, overrides] { return self->writeProfile(user, overrides); };
    co_await withPermissionDeniedRetry(user, std::move(body));
}

// Writes the account document first, then the membership if there is one. It may run twice, see
// withPermissionDeniedRetry, so its writes are merges that can be repeated.
QCoro::Task<void> AuthRepository::writeProfile(AuthUser user, ProfileOverrides overrides)
{
    const QString now = nowText();
    const QString email = user.email.value_or(QString());
    const QString displayName = user.displayName.value_or(QString());
    const auto userDoc = co_await m_store.getDocument(paths::userDoc(user.uid));
    const QString storedActive =
        docdb::fields::optionalText(userDoc.data, QStringLiteral("activeRestaurantId")).value_or(QString()).trimmed();

    Map account;
    account.insert(QStringLiteral("uid"), user.uid);
    account.insert(QStringLiteral("email"), email);
    account.insert(QStringLiteral("displayName"), displayName);
    account.insert(QStringLiteral("provider"), QStringLiteral("password"));
    account.insert(QStringLiteral("updatedAt"), Value::serverTimestamp());
    account.insert(QStringLiteral("createdAt"), Value::serverTimestamp());
    // What sign-up asked is kept with the account until a restaurant takes the member in.
    if (overrides.username)
        account.insert(QStringLiteral("username"), *overrides.username);
    if (overrides.phone)
        account.insert(QStringLiteral("phone"), *overrides.phone);
    if (overrides.jobTitle)
        account.insert(QStringLiteral("jobTitle"), *overrides.jobTitle);
    // The link is written only for a restaurant the account already names; the repository's own
    // restaurant is not linked here.
    if (!storedActive.isEmpty())
        account.insert(paths::activeRestaurantLink(storedActive));
    co_await m_store.merge(paths::userDoc(user.uid), account);

    // The restaurant stored with the account wins over the one this repository was built for. With
    // neither, as for a new account, only the account document is written.
    const QString restaurant = storedActive.isEmpty() ? m_restaurantId : storedActive;
    if (restaurant.isEmpty())
        co_return;
    const auto legacy = co_await m_store.getDocument(paths::legacyStaffDoc(restaurant, user.uid));
    const auto staff = co_await m_store.getDocument(paths::staffDoc(restaurant, user.uid));
    // The profile step refreshes a membership; it never creates one.
    if (!legacy.exists && !staff.exists)
        co_return;

    // Looks in the legacy document first and in the staff document second: with phone "01" in the
    // first and "02" in the second, "01" is written to both.
    const auto stored = [&legacy, &staff](const QString &key) {
        if (auto value = presentText(legacy, key))
            return value;
        return presentText(staff, key);
    };
    const QString accountName = user.displayName ? *user.displayName : emailLocalPart(email);
    // The order is sign-up value, stored value, display name, and last the part of the address
    // before "@".
    const QString username = overrides.username.value_or(stored(QStringLiteral("username")).value_or(accountName));
    const QString phone = overrides.phone.value_or(stored(QStringLiteral("phone")).value_or(QString()));
    const QString jobTitle = overrides.jobTitle.value_or(stored(QStringLiteral("jobTitle")).value_or(QString()));

    Map member;
    member.insert(QStringLiteral("uid"), user.uid);
    member.insert(QStringLiteral("email"), email);
    member.insert(QStringLiteral("displayName"), displayName);
    member.insert(QStringLiteral("username"), username);
    member.insert(QStringLiteral("phone"), phone);
    member.insert(QStringLiteral("jobTitle"), jobTitle);
    member.insert(QStringLiteral("provider"), QStringLiteral("password"));
    member.insert(QStringLiteral("emailVerified"), user.emailVerified);
    member.insert(QStringLiteral("restaurantId"), restaurant);
    member.insert(QStringLiteral("updatedAt"), now);
    member.insert(QStringLiteral("createdAt"), now);
    // The legacy document must be merged before the two dates are replaced, because it holds them
    // as text while the staff document takes server timestamps from the same map.
    co_await m_store.merge(paths::legacyStaffDoc(restaurant, user.uid), member);
    member.insert(QStringLiteral("updatedAt"), Value::serverTimestamp());
    member.insert(QStringLiteral("createdAt"), Value::serverTimestamp());
    co_await m_store.merge(paths::staffDoc(restaurant, user.uid), member);
}

// Runs the body at most twice. Only a denied permission leads to the second run, since the store
// may not yet know a fresh identity; other errors pass on at once, and so does any error of the
// second run.
QCoro::Task<void> AuthRepository::withPermissionDeniedRetry(AuthUser user, std::function<QCoro::Task<void>()> body)
{
    co_await prepareFirestoreAuthContext(user, false);
    try {
        co_await body();
        co_return;
    } catch (const docdb::CloudError &error) {
        if (error.code() != docdb::codes::permissionDenied)
            throw;
    }
    // Placed after the handler because C++ allows no co_await inside a catch block. This time a
    // new token is forced, and a pause of 250 ms precedes the second run.
    co_await prepareFirestoreAuthContext(user, true);
    co_await m_timers.sleep(std::chrono::milliseconds(250));
    co_await body();
}

QCoro::Task<void> AuthRepository::prepareFirestoreAuthContext(AuthUser user, bool forceRefresh)
{
    try {
        co_await m_auth.getIdToken(forceRefresh);
    } catch (...) {
        // Only a warm-up: the body tells whether the identity is accepted.
    }
    // Waits until the service reports the expected user, at most 6 times 120 ms, or 720 ms in all.
    // Running out of attempts is no error; the body runs anyway.
    for (int attempt = 0; attempt < 6; ++attempt) {
        const auto current = m_auth.currentUser();
        if (current && current->uid == user.uid)
            co_return;
        co_await m_timers.sleep(std::chrono::milliseconds(120));
    }
}

QCoro::Task<void> AuthRepository::saveCurrentUserProfile(OwnProfileUpdate profile)
{
    const auto current = m_auth.currentUser();
    if (!current)
        throw core::notSignedInError();
    const AuthUser user = *current;
    const QString displayName = profile.displayName.trimmed();
    // The sign-in service is updated before the documents, so if it refuses the name, no document
    // is changed.
    co_await m_auth.updateDisplayName(displayName);

    Map account;
    account.insert(QStringLiteral("displayName"), displayName);
    account.insert(QStringLiteral("email"), user.email.value_or(QString()));
    account.insert(QStringLiteral("updatedAt"), Value::serverTimestamp());
    co_await m_store.merge(paths::userDoc(user.uid), account);
    // Without a restaurant there is no membership to update, and the username, phone and job title
    // of the form are not stored.
    if (!hasScopedRestaurant())
        co_return;

    Map member;
    member.insert(QStringLiteral("displayName"), displayName);
    member.insert(QStringLiteral("username"), profile.username.trimmed());
    member.insert(QStringLiteral("phone"), profile.phone.trimmed());
    member.insert(QStringLiteral("jobTitle"), profile.jobTitle.trimmed());
    member.insert(QStringLiteral("emailVerified"), user.emailVerified);
    member.insert(QStringLiteral("updatedAt"), nowText());
    co_await m_store.merge(legacyUserDoc(user.uid), member);
    // Added after the legacy merge, so here only the staff document receives the address; its date
    // becomes a server timestamp at the same point.
    member.insert(QStringLiteral("email"), user.email.value_or(QString()));
    member.insert(QStringLiteral("updatedAt"), Value::serverTimestamp());
    co_await m_store.merge(staffDoc(user.uid), member);
}

// Fills a profile from a staff document. Address and display name fall back to the signed-in
// account when the document lacks them; the other texts become empty.
AppUserProfile AuthRepository::profileFromStaffMap(const std::optional<Map> &map, const QString &uid,
                                                   const std::optional<AuthUser> &userFallback) const
{
    const Map data = map.value_or(Map{});
    const auto text = [&data](const char *key) {
        return docdb::fields::optionalText(data, QString::fromLatin1(key)).value_or(QString());
    };
    const QString fallbackEmail = userFallback ? userFallback->email.value_or(QString()) : QString();
    const QString fallbackName = userFallback ? userFallback->displayName.value_or(QString()) : QString();
    AppUserProfile profile;
    profile.uid = uid;
    profile.email = docdb::fields::optionalText(data, QStringLiteral("email")).value_or(fallbackEmail);
    profile.displayName = docdb::fields::optionalText(data, QStringLiteral("displayName")).value_or(fallbackName);
    profile.username = text("username");
    profile.phone = text("phone");
    profile.jobTitle = text("jobTitle");
    profile.provider = text("provider");
    profile.role = core::normalizeRole(text("role"));
    // Taken from the repository and not from the document, so the profile belongs to the
    // restaurant whose path was read.
    profile.restaurantId = m_restaurantId;
    profile.active = docdb::fields::trueUnlessFalse(data, QStringLiteral("active"));
    // Either source is enough: an account verified since the last write counts as verified
    // although its document does not say so yet.
    profile.emailVerified = docdb::fields::isTrue(data, QStringLiteral("emailVerified"))
        || (userFallback && userFallback->emailVerified);
    profile.createdAt = stringDate(data.value(QStringLiteral("createdAt")));
    profile.updatedAt = stringDate(data.value(QStringLiteral("updatedAt")));
    return profile;
}

AppUserProfile AuthRepository::profileFromLegacyMap(const Map &map, const QString &uid) const
{
    const AppUserProfile stored = AppUserProfile::fromMap(map, uid, m_clock.now());
    // The legacy document's own restaurant and role spelling are replaced, so both kinds of
    // document yield profiles of the same form.
    return stored.copyWith({.restaurantId = m_restaurantId, .role = core::normalizeRole(stored.role)});
}

// Brings both date forms to text: a string is kept as it is, a timestamp becomes local ISO text,
// and a missing or other value becomes the present time.
QString AuthRepository::stringDate(const Value &value) const
{
    if (value.isString())
        return value.toString();
    if (value.isTimestamp())
        return core::toLocalIsoText(value.toTimestamp().toLocalDateTime());
    return nowText();
}

state::Stream<std::optional<AppUserProfile>> AuthRepository::watchCurrentUserProfile()
{
    auto *auth = &m_auth;
    const std::function<std::optional<AuthUser>()> current = [auth] { return auth->currentUser(); };
    const auto events = core::signalEvents<std::optional<AuthUser>>(auth, &AuthService::userChanged, current, true);
    // Held by the mapping function, so the repository and its services live as long as the stream
    // can still ask for a profile.
    auto self = shared_from_this();
    return core::serialMap<std::optional<AuthUser>, std::optional<AppUserProfile>>(
        events, [self](std::optional<AuthUser> user) { return self->readCurrentProfile(std::move(user)); });
}

QCoro::Task<std::optional<AppUserProfile>> AuthRepository::readCurrentProfile(std::optional<AuthUser> user)
{
    // Signed out or without a restaurant the answer is an empty profile and not an error, and the
    // store is not asked.
    if (!user || !hasScopedRestaurant())
        co_return std::nullopt;
    const auto staff = co_await core::readWithCacheFallback(m_store, staffDoc(user->uid));
    if (staff.exists)
        co_return profileFromStaffMap(staff.data, user->uid, user);
    // Read only when there is no staff document, for members known by the legacy one alone.
    const auto legacy = co_await core::readWithCacheFallback(m_store, legacyUserDoc(user->uid));
    if (legacy.exists)
        co_return profileFromLegacyMap(legacy.data, user->uid);
    co_return std::nullopt;
}

} // namespace auth
