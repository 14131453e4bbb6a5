/*
 * Filters what the feeds last delivered and turns it into model rows and section headers for
 * accounts, access requests and invitations. Each refresh() recomputes the rows, replaces those of
 * its models, then emits changed() so that the headers are read again. Headers count the rows
 * already in a model, while the summary counts straight from the feeds. Both QObject classes hold
 * the feeds by reference, so the feeds must outlive them.
 */
#include "users_page_parts.h"

#include "users_page_text.h"

namespace users {

namespace {

QVariantList userRows(const QList<auth::AppUserProfile> &users)
{
    QVariantList rows;
    for (const auto &user : users) {
        rows.append(QVariantMap{{QStringLiteral("id"), user.uid},
                                {QStringLiteral("uid"), user.uid},
                                {QStringLiteral("initial"), userInitial(user)},
                                {QStringLiteral("title"), userTitle(user)},
                                {QStringLiteral("subtitle"), userSubtitle(user)},
                                {QStringLiteral("active"), user.active}});
    }
    return rows;
}

// The header of a section, empty when the section is not shown.
QString headerIfAny(const QString &title, qsizetype count)
{
    // sectionHeader() alone would give "Title (0)" for an empty section.
    return count > 0 ? sectionHeader(title, count) : QString();
}

} // namespace

bool UsersFeeds::isAdmin() const
{
    // There are two optionals to pass: the outer one is empty until the stream has delivered, the
    // inner one when it delivered no profile. Both cases answer false.
    return profile.value && *profile.value && (*profile.value)->role == QLatin1String("admin");
}

QList<auth::RestaurantAccessRequest> UsersFeeds::pendingRequests() const
{
    QList<auth::RestaurantAccessRequest> pending;
    // Before the first delivery there is no list, and the result is empty just as when nothing is
    // pending.
    if (requests.value) {
        for (const auto &request : *requests.value) {
            if (request.isPending())
                pending.append(request);
        }
    }
    return pending;
}

QList<auth::RestaurantInvite> UsersFeeds::activeInvites(const QDateTime &now) const
{
    QList<auth::RestaurantInvite> active;
    if (invites.value) {
        for (const auto &invite : *invites.value) {
            if (invite.isActive(now))
                active.append(invite);
        }
    }
    return active;
}

QList<auth::AppUserProfile> UsersFeeds::usersWithActive(bool active) const
{
    QList<auth::AppUserProfile> users;
    if (staff.value) {
        for (const auto &user : *staff.value) {
            if (user.active == active)
                users.append(user);
        }
    }
    return sortUsers(users);
}

UsersRoster::UsersRoster(const UsersFeeds &feeds, QObject *parent) : QObject(parent), m_feeds(feeds) {}

QString UsersRoster::summaryLine() const
{
    // An account falls in exactly one of the two lists, so their sum is the total: 3 active and 1
    // inactive give "4 compte(s) liste(s) - 3 actif(s), 1 inactif(s)".
    const qsizetype active = m_feeds.usersWithActive(true).size();
    const qsizetype inactive = m_feeds.usersWithActive(false).size();
    return usersSummaryLine(active + inactive, active, inactive);
}

QString UsersRoster::activeHeader() const
{
    return headerIfAny(QStringLiteral("Comptes actifs"), m_active.rowCount());
}

QString UsersRoster::inactiveHeader() const
{
    return headerIfAny(QStringLiteral("Comptes inactifs"), m_inactive.rowCount());
}

void UsersRoster::refresh()
{
    // Both models are filled before changed() goes out, because the headers read their row counts.
    m_active.setRows(userRows(m_feeds.usersWithActive(true)));
    m_inactive.setRows(userRows(m_feeds.usersWithActive(false)));
    emit changed();
}

UsersInvitations::UsersInvitations(const UsersFeeds &feeds, std::function<QDateTime()> now, QObject *parent)
    : QObject(parent), m_feeds(feeds), m_now(std::move(now))
{
}

QString UsersInvitations::requestsHeader() const
{
    return headerIfAny(QStringLiteral("Demandes a valider"), m_requests.rowCount());
}

QString UsersInvitations::invitesHeader() const
{
    return headerIfAny(QStringLiteral("QR actifs"), m_invites.rowCount());
}

void UsersInvitations::refresh()
{
    QVariantList requests;
    for (const auto &request : m_feeds.pendingRequests()) {
        requests.append(QVariantMap{{QStringLiteral("id"), request.userId},
                                    {QStringLiteral("userId"), request.userId},
                                    {QStringLiteral("title"), accessRequestTitle(request)},
                                    {QStringLiteral("subtitle"), accessRequestSubtitle(request)}});
    }
    m_requests.setRows(requests);
    QVariantList invites;
    // The clock is read once per refresh, so all invitations are measured against the same
    // instant. One that expires afterwards stays listed until the next refresh().
    for (const auto &invite : m_feeds.activeInvites(m_now())) {
        invites.append(QVariantMap{{QStringLiteral("id"), invite.inviteCode},
                                   {QStringLiteral("inviteCode"), invite.inviteCode},
                                   {QStringLiteral("title"), inviteTitle(invite)},
                                   {QStringLiteral("subtitle"), inviteSubtitle(invite)}});
    }
    m_invites.setRows(invites);
    emit changed();
}

} // namespace users
