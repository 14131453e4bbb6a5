/*
 * Builds the French texts of the user pages and the order of the account list. The functions keep
 * no state: they work on their arguments and fall back to another field or a fixed text when one
 * is empty. Sorting goes through userSortLabel(), which trims and lower-cases, whereas titles and
 * initials of accounts take the fields as stored.
 */
#include "users_page_text.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace users {

namespace {

QString firstGrapheme(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // toNextBoundary() returns -1 when there is no further boundary, and the whole text is then
    // kept. Cutting at a grapheme keeps a letter with its combining accent and never splits a
    // surrogate pair.
    const qsizetype end = finder.toNextBoundary();
    return text.left(end > 0 ? end : text.size());
}

} // namespace

QString userSortLabel(const auth::AppUserProfile &user)
{
    // Trimming comes before the test, so a name made only of spaces gives way to the e-mail.
    for (const QString &candidate : {user.displayName.trimmed(), user.email.trimmed()}) {
        if (!candidate.isEmpty())
            return candidate.toLower();
    }
    return user.uid.toLower();
}

QList<auth::AppUserProfile> sortUsers(QList<auth::AppUserProfile> users)
{
    // Labels computed once; QString's operator< compares UTF-16 code units.
    QList<std::pair<QString, auth::AppUserProfile>> labelled;
    labelled.reserve(users.size());
    // The label is built before the user is moved from, as a braced list is evaluated left to
    // right. The list is this function's own parameter, so emptying its entries leaves the
    // caller's copy intact.
    for (auto &user : users)
        labelled.append({userSortLabel(user), std::move(user)});
    std::sort(labelled.begin(), labelled.end(), [](const auto &a, const auto &b) {
        if (a.first != b.first)
            return a.first < b.first;
        // std::sort may leave equal entries in any order; the uid gives accounts with the same
        // label a fixed one.
        return a.second.uid < b.second.uid;
    });
    QList<auth::AppUserProfile> sorted;
    sorted.reserve(labelled.size());
    for (auto &entry : labelled)
        sorted.append(std::move(entry.second));
    return sorted;
}

QString userInitial(const auth::AppUserProfile &user)
{
    const QString source = !user.displayName.isEmpty() ? user.displayName : user.email;
    if (source.isEmpty())
        return QStringLiteral("U");
    // Upper-casing can lengthen the text: "ß" becomes "SS".
    return firstGrapheme(source).toUpper();
}

QString userTitle(const auth::AppUserProfile &user)
{
    if (!user.displayName.isEmpty())
        return user.displayName;
    if (!user.email.isEmpty())
        return user.email;
    return QStringLiteral("Sans nom");
}

QString userSubtitle(const auth::AppUserProfile &user)
{
    // Without an e-mail, the role staff and the job title Chef give "Sans email - staff - Chef".
    QStringList parts{user.email.isEmpty() ? QStringLiteral("Sans email") : user.email, user.role};
    if (!user.jobTitle.isEmpty())
        parts.append(user.jobTitle);
    return parts.join(QStringLiteral(" - "));
}

QString accessRequestTitle(const auth::RestaurantAccessRequest &request)
{
    for (const QString &candidate : {request.displayName.trimmed(), request.email.trimmed()}) {
        if (!candidate.isEmpty())
            return candidate;
    }
    return request.userId;
}

QString accessRequestSubtitle(const auth::RestaurantAccessRequest &request)
{
    // The restaurant's id stands in for a missing name. No e-mail, the name Chez Lou and the code
    // K7 give "Sans email - Chez Lou - K7".
    QString text = (request.email.isEmpty() ? QStringLiteral("Sans email") : request.email) + QStringLiteral(" - ") +
                   (request.restaurantName.isEmpty() ? request.restaurantId : request.restaurantName);
    if (!request.inviteCode.isEmpty())
        text += QStringLiteral(" - ") + request.inviteCode;
    return text;
}

QString inviteTitle(const auth::RestaurantInvite &invite)
{
    if (invite.restaurantName.isEmpty())
        return QStringLiteral("QR rejoindre restaurant");
    return QStringLiteral("QR ") + invite.restaurantName;
}

QString inviteSubtitle(const auth::RestaurantInvite &invite)
{
    return QStringLiteral("Code: ") + invite.inviteCode + QStringLiteral(" - expire dans 15 minutes");
}

QString sectionHeader(const QString &title, qsizetype count)
{
    return title + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')');
}

QString usersSummaryLine(qsizetype total, qsizetype active, qsizetype inactive)
{
    return QString::number(total) + QStringLiteral(" compte(s) liste(s) - ") + QString::number(active) +
           QStringLiteral(" actif(s), ") + QString::number(inactive) + QStringLiteral(" inactif(s)");
}

QString valueOrUnset(const QString &value)
{
    return value.isEmpty() ? QStringLiteral("Non renseigne") : value;
}

} // namespace users
