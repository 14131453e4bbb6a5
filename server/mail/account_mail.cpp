/*
 * Builds the account mails, from the link to the bytes handed to the relay. mailLink puts the
 * token into a page address, accountMail writes one list of paragraphs and renders it both as text
 * and as HTML, and mimeMessage wraps the two renderings in headers and a multipart body.
 * Paragraphs stay plain text until paragraphsHtml escapes them, so wording added to the list must
 * hold no markup.
 */
#include "account_mail.h"

#include "server/accounts/mail_links.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QUrlQuery>

namespace server::mail {

namespace {

QByteArray encodedWord(const QString &text)
{
    return "=?UTF-8?B?" + text.toUtf8().toBase64() + "?=";
}

// Cuts at 76 characters, the longest base64 line MIME allows: 60 bytes encode to 80 characters,
// sent as lines of 76 and 4. The last line gets its line end too, so the boundary that follows
// starts on a line of its own.
QByteArray base64Lines(const QString &text)
{
    const QByteArray encoded = text.toUtf8().toBase64();
    QByteArray lines;
    for (qsizetype i = 0; i < encoded.size(); i += 76)
        lines += encoded.mid(i, 76) + "\r\n";
    return lines;
}

QString randomPart()
{
    // Two 64-bit numbers from the system's generator, in digits and lower-case letters. Base 36
    // needs at most 13 characters for each, so the result has at most 26.
    return QString::number(QRandomGenerator::system()->generate64(), 36) + QString::number(QRandomGenerator::system()->generate64(), 36);
}

QString paragraphsHtml(const QStringList &paragraphs, const QUrl &link)
{
    // Escaped because it lands both in an attribute and in the visible text; FullyEncoded keeps
    // the address in ASCII.
    const QString href = escapeHtml(link.toString(QUrl::FullyEncoded));
    QString html = QStringLiteral("<!DOCTYPE html><html lang=\"fr\"><head><meta charset=\"utf-8\"></head>"
                                  "<body style=\"font-family:sans-serif;max-width:36em\">");
    for (const QString &paragraph : paragraphs) {
        if (paragraph.isEmpty())
            html += QStringLiteral("<p><a href=\"%1\">%1</a></p>").arg(href);
        else
            html += QStringLiteral("<p>%1</p>").arg(escapeHtml(paragraph));
    }
    return html + QStringLiteral("<p>%1</p></body></html>").arg(escapeHtml(productName));
}

QString paragraphsText(const QStringList &paragraphs, const QUrl &link)
{
    QString text;
    for (const QString &paragraph : paragraphs)
        text += (paragraph.isEmpty() ? link.toString(QUrl::FullyEncoded) : paragraph) + QStringLiteral("\n\n");
    // Two hyphens and a space alone on a line is the usual mark before a signature; the trailing
    // space belongs to it.
    return text + QStringLiteral("-- \n") + productName + QLatin1Char('\n');
}

} // namespace

QString escapeHtml(const QString &text)
{
    // toHtmlEscaped leaves the single quote alone, so it is replaced here for attributes in single
    // quotes.
    QString escaped = text.toHtmlEscaped();
    return escaped.replace(QLatin1Char('\''), QStringLiteral("&#39;"));
}

QUrl mailLink(const QUrl &publicUrl, const QString &kind, const QString &token)
{
    // The path and query of publicUrl are both replaced, so a path prefix in it does not reach the
    // link.
    QUrl link = publicUrl;
    link.setPath(kind == mail_links::passwordReset ? resetPagePath : verifyPagePath);
    QUrlQuery query;
    // The characters of a token from mail_links::newToken need no escaping in a query, so it
    // appears in the link unchanged.
    query.addQueryItem(tokenField, token);
    link.setQuery(query);
    return link;
}

AccountMail accountMail(const QString &kind, const QString &to, const QUrl &link)
{
    AccountMail mail;
    mail.to = to;
    QStringList paragraphs;
    // An empty paragraph stands for the link.
    if (kind == mail_links::passwordReset) {
        mail.subject = QStringLiteral("Réinitialisation de votre mot de passe %1").arg(productName);
        // The hour named here and the 24 hours of the other mail are written out, not computed:
        // they must follow mail_links::validity.
        paragraphs = {
            QStringLiteral("Bonjour,"),
            QStringLiteral("Quelqu'un a demandé la réinitialisation du mot de passe du compte %1 de l'adresse %2.")
                .arg(productName, to),
            QStringLiteral("Pour choisir un nouveau mot de passe, ouvrez ce lien dans l'heure (il ne sert qu'une fois) :"),
            QString(),
            QStringLiteral("Une fois le mot de passe changé, tous les appareils connectés à ce compte sont déconnectés."),
            QStringLiteral("Si vous n'avez rien demandé, ignorez ce mail : votre mot de passe reste le même."),
        };
    } else {
        // A kind other than passwordReset gets the address check, the same choice as in mailLink.
        mail.subject = QStringLiteral("Vérifiez votre adresse mail %1").arg(productName);
        paragraphs = {
            QStringLiteral("Bonjour,"),
            QStringLiteral("Un compte %1 a été créé avec l'adresse %2.").arg(productName, to),
            QStringLiteral("Pour confirmer que cette adresse est la vôtre, ouvrez ce lien dans les 24 heures :"),
            QString(),
            QStringLiteral("Si vous n'avez pas créé ce compte, ignorez ce mail : l'adresse ne sera pas confirmée."),
        };
    }
    mail.text = paragraphsText(paragraphs, link);
    mail.html = paragraphsHtml(paragraphs, link);
    return mail;
}

QByteArray mimeMessage(const AccountMail &mail, const QString &from, const QDateTime &date)
{
    // Neither '_' nor a leading "--" occurs in standard base64, so no body line can pass for the
    // boundary. At 36 characters at most it stays under MIME's limit of 70, and its '=' is why the
    // header quotes it.
    const QByteArray boundary = "=_orvanel_" + randomPart().toLatin1();
    const QString domain = from.section(QLatin1Char('@'), 1);
    const QByteArray crlf = "\r\n";
    QByteArray message;
    message += "From: " + encodedWord(productName) + " <" + from.toUtf8() + ">" + crlf;
    message += "To: <" + mail.to.toUtf8() + ">" + crlf;
    message += "Subject: " + encodedWord(mail.subject) + crlf;
    // The C locale gives the English day and month names that mail headers require, whatever the
    // server's language. Converting to UTC first is what makes the fixed +0000 true.
    message += "Date: " + QLocale::c().toString(date.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss")).toLatin1() + " +0000" + crlf;
    message += "Message-ID: <" + randomPart().toLatin1() + "@" + domain.toUtf8() + ">" + crlf;
    message += "MIME-Version: 1.0" + crlf;
    message += "Auto-Submitted: auto-generated" + crlf;
    // The second line end makes the empty line that closes the headers; a header added later must
    // go above.
    message += "Content-Type: multipart/alternative; boundary=\"" + boundary + "\"" + crlf + crlf;
    const auto part = [&](const char *type, const QString &body) {
        message += "--" + boundary + crlf;
        message += QByteArray("Content-Type: ") + type + "; charset=UTF-8" + crlf;
        message += "Content-Transfer-Encoding: base64" + crlf + crlf;
        message += base64Lines(body);
    };
    // Plain text goes first: in multipart/alternative the later part is the preferred one, so a
    // reader that can show HTML takes it.
    part("text/plain", mail.text);
    part("text/html", mail.html);
    // The two closing hyphens mark the end of the last part.
    message += "--" + boundary + "--" + crlf;
    return message;
}

} // namespace server::mail
