#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>

namespace server::mail {

// The product the mails and pages name.
inline const QString productName = QStringLiteral("Zelto Restaurants");

// One account mail, ready for the relay.
struct AccountMail {
    QString to;
    QString subject;
    QString text;
    QString html;
};

// The paths of the pages the links open, on the server's public address.
inline const QString resetPagePath = QStringLiteral("/reinitialisation");
inline const QString verifyPagePath = QStringLiteral("/verification");
inline const QString tokenField = QStringLiteral("jeton");

// The link of a mail of that kind (mail_links::passwordReset or verifyEmail).
QUrl mailLink(const QUrl &publicUrl, const QString &kind, const QString &token);

// The French mail of that kind to `to`, with its link.
AccountMail accountMail(const QString &kind, const QString &to, const QUrl &link);

// The whole message as the relay takes it (RFC 5322, MIME plain text and HTML, UTF-8).
QByteArray mimeMessage(const AccountMail &mail, const QString &from, const QDateTime &date);

// `text` with &, <, >, " and ' escaped for HTML.
QString escapeHtml(const QString &text);

} // namespace server::mail
