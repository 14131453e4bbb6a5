#pragma once

#include "server/accounts/mail_links.h"

#include <QByteArray>
#include <QHash>
#include <QString>

namespace server::mail {

// One request of a browser opening a mail's link: GET shows the page, POST sends its form.
struct PageRequest {
    QByteArray method;
    QString path;
    QHash<QString, QString> query;
    // application/x-www-form-urlencoded body of a POST.
    QHash<QString, QString> form;
};

// Reads a request from what the browser has sent so far.
struct PageRequestReading {
    enum class State { Incomplete, Complete, Refused };
    State state = State::Incomplete;
    PageRequest request;
    // The HTTP status of a refusal (400, 413, 405).
    int refusal = 0;
};
PageRequestReading readPageRequest(const QByteArray &received);

inline constexpr qsizetype maxPageHeadBytes = 8 * 1024;
inline constexpr qsizetype maxPageBodyBytes = 16 * 1024;

// The French pages, each a whole HTTP response: no cookie, no referrer sent on, not kept
// in caches (the link's token is in them), nothing shown unescaped.
namespace pages {

QByteArray resetForm(const QString &email, const QString &token, const QString &error = QString());
QByteArray resetDone();
QByteArray verifyForm(const QString &email, const QString &token);
QByteArray verifyDone();
// A link used, expired or unknown, for a mail of that kind.
QByteArray spentLink(const QString &kind, LinkState state);
QByteArray notFound();
QByteArray refused(int status);
// The database or the password threads could not answer.
QByteArray unavailable();

} // namespace pages

} // namespace server::mail
