/*
 * Reads a browser's HTTP request from raw bytes and builds the complete HTTP answers for the
 * account link pages. readPageRequest works on what has been received so far and reports a whole
 * request, a refusal with its status, or neither while bytes are lacking. The functions in pages
 * each return head and body ready to send, all through response, which sets the same headers for
 * each. A token travels from the link into a hidden form field and comes back in the body of the
 * post.
 */
#include "account_pages.h"

#include "account_mail.h"

#include <QUrl>
#include <QUrlQuery>

namespace server::mail {

namespace {

// Decodes a query or form body. When a name comes twice, the last value stands, as insert replaces
// the earlier one.
QHash<QString, QString> formFields(const QByteArray &encoded)
{
    QByteArray spaced = encoded;
    // In form encoding '+' is a space and a real plus is %2B, so this must come before the percent
    // decoding: "a+b%2Bc" gives "a b+c".
    spaced.replace('+', ' ');
    QHash<QString, QString> fields;
    const QUrlQuery query(QString::fromLatin1(spaced));
    for (const auto &[name, value] : query.queryItems(QUrl::FullyDecoded))
        fields.insert(name, value);
    return fields;
}

// `name` must be in lower case, since only the line's own name is lowered. The first matching line
// wins, and trimming also drops the '\r' that splitting at '\n' leaves behind.
QByteArray headerValue(const QList<QByteArray> &lines, const QByteArray &name)
{
    for (const QByteArray &line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

PageRequestReading refusedWith(int status)
{
    PageRequestReading reading;
    reading.state = PageRequestReading::State::Refused;
    reading.refusal = status;
    return reading;
}

// A status added to a page needs its case here, or it goes out with the words of 503.
QString statusText(int status)
{
    switch (status) {
    case 200: return QStringLiteral("OK");
    case 400: return QStringLiteral("Bad Request");
    case 404: return QStringLiteral("Not Found");
    case 405: return QStringLiteral("Method Not Allowed");
    case 410: return QStringLiteral("Gone");
    case 413: return QStringLiteral("Payload Too Large");
    default: return QStringLiteral("Service Unavailable");
    }
}

// `title` is escaped here but `body` goes in as it is, so callers must escape what they put in it.
// The three values are filled in by one arg call: a "%2" inside a title or body is not taken for a
// placeholder.
QByteArray response(int status, const QString &title, const QString &body)
{
    const QByteArray html = QStringLiteral(
        "<!DOCTYPE html><html lang=\"fr\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>%1 - %2</title>"
        "<style>body{font-family:sans-serif;background:#f3f1ee;color:#222;margin:0}"
        "main{max-width:26em;margin:3em auto;background:#fff;padding:1.5em 2em;border-radius:8px;box-shadow:0 1px 4px #0002}"
        "h1{font-size:1.3em}label{display:block;margin-top:1em}input[type=password]{width:100%;box-sizing:border-box;"
        "padding:.5em;font-size:1em}button{margin-top:1.5em;padding:.6em 1.2em;font-size:1em}"
        ".erreur{color:#a00;font-weight:bold}.regle{color:#555;font-size:.9em}</style></head>"
        "<body><main><h1>%1</h1>%3<p class=\"regle\">%2</p></main></body></html>")
                                 .arg(escapeHtml(title), escapeHtml(productName), body)
                                 .toUtf8();
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + statusText(status).toLatin1() + "\r\n";
    head += "Content-Type: text/html; charset=utf-8\r\n";
    // Counted on the UTF-8 bytes, not on the characters: an accented letter in an address takes
    // two bytes.
    head += "Content-Length: " + QByteArray::number(html.size()) + "\r\n";
    // The address of a page opened from a mail holds the token; this keeps the browser from
    // passing it on as the referrer.
    head += "Referrer-Policy: no-referrer\r\n";
    // The forms hold the token too, so no cache may keep them.
    head += "Cache-Control: no-store\r\n";
    head += "X-Content-Type-Options: nosniff\r\n";
    // Scripts, images and outside resources are all blocked. The inline style block needs
    // 'unsafe-inline', and the forms need 'self' to post back to this server; a script or picture
    // added to a page would need its own entry.
    head += "Content-Security-Policy: default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; frame-ancestors 'none'\r\n";
    head += "Connection: close\r\n\r\n";
    return head + html;
}

// `id` is not escaped, so it must be a plain literal; `text` may hold anything.
QString paragraph(const QString &text, const char *id = "message")
{
    return QStringLiteral("<p id=\"%1\">%2</p>").arg(QLatin1String(id), escapeHtml(text));
}

QString hiddenToken(const QString &token)
{
    return QStringLiteral("<input type=\"hidden\" name=\"%1\" value=\"%2\">").arg(tokenField, escapeHtml(token));
}

} // namespace

// Keeps nothing between calls: it parses from the first byte each time, so `received` must hold
// everything since the connection's start. A default reading means that more bytes are needed.
PageRequestReading readPageRequest(const QByteArray &received)
{
    const qsizetype headEnd = received.indexOf("\r\n\r\n");
    // The size limit applies even before the head ends, so a client that never ends it cannot make
    // the buffer grow for ever.
    if (headEnd < 0)
        return received.size() > maxPageHeadBytes ? refusedWith(413) : PageRequestReading{};
    // A head that is complete may still be too long when it arrives in one piece.
    if (headEnd > maxPageHeadBytes)
        return refusedWith(413);
    const QList<QByteArray> lines = received.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    // Exactly three parts: two spaces in a row make an empty fourth one and are refused.
    if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1."))
        return refusedWith(400);
    PageRequestReading reading;
    PageRequest &request = reading.request;
    request.method = requestLine[0];
    if (request.method != "GET" && request.method != "POST")
        return refusedWith(405);
    const QUrl target(QString::fromLatin1(requestLine[1]), QUrl::StrictMode);
    // Requiring the leading '/' turns away the forms meant for proxies, with a scheme and host,
    // and the bare "*".
    if (!target.isValid() || !requestLine[1].startsWith('/'))
        return refusedWith(400);
    request.path = target.path();
    // The query is taken still encoded so that formFields splits it before decoding; decoded
    // first, a %26 inside a value would cut it in two.
    request.query = formFields(target.query(QUrl::FullyEncoded).toLatin1());

    // Stays 0 for a GET, so its form is empty and bytes after the head are not read.
    qsizetype bodyLength = 0;
    if (request.method == "POST") {
        bool ok = false;
        // A missing header gives an empty value, which fails to convert: a post without
        // Content-Length is refused with 400.
        bodyLength = headerValue(lines, "content-length").toLongLong(&ok);
        if (!ok || bodyLength < 0)
            return refusedWith(400);
        // Decided from the announced length alone, before any of the body has to arrive.
        if (bodyLength > maxPageBodyBytes)
            return refusedWith(413);
    }
    // 4 is the length of the blank line's "\r\n\r\n". With headEnd at 120 and a Content-Length of
    // 30, the body starts at 124 and the request is whole at 154 bytes.
    const qsizetype bodyStart = headEnd + 4;
    if (received.size() < bodyStart + bodyLength)
        return PageRequestReading{};
    if (bodyLength > 0)
        request.form = formFields(received.mid(bodyStart, bodyLength));
    reading.state = PageRequestReading::State::Complete;
    return reading;
}

namespace pages {

// Serves the first display, with an empty `error`, and a new try after a refused entry, with the
// same token and the reason above the form. Both answer 200.
QByteArray resetForm(const QString &email, const QString &token, const QString &error)
{
    QString body = QStringLiteral("<p>Choisissez le nouveau mot de passe du compte <strong id=\"adresse\">%1</strong>.</p>")
                       .arg(escapeHtml(email));
    if (!error.isEmpty())
        body += QStringLiteral("<p id=\"erreur\" class=\"erreur\">%1</p>").arg(escapeHtml(error));
    // The action is the bare path, so the token goes back in the body and not in the address. The
    // form itself only requires both fields to be filled; the six characters are shown as text.
    body += QStringLiteral("<form method=\"post\" action=\"%1\">%2"
                           "<label for=\"motdepasse\">Nouveau mot de passe</label>"
                           "<input type=\"password\" id=\"motdepasse\" name=\"motdepasse\" autocomplete=\"new-password\" required>"
                           "<label for=\"confirmation\">Confirmez le mot de passe</label>"
                           "<input type=\"password\" id=\"confirmation\" name=\"confirmation\" autocomplete=\"new-password\" required>"
                           "<p class=\"regle\">Au moins 6 caracteres.</p>"
                           "<button type=\"submit\" id=\"valider\">Changer le mot de passe</button></form>")
                .arg(resetPagePath, hiddenToken(token));
    return response(200, QStringLiteral("Nouveau mot de passe"), body);
}

QByteArray resetDone()
{
    return response(200, QStringLiteral("Mot de passe change"),
                    paragraph(QStringLiteral("Le mot de passe du compte est change. Tous les appareils connectes a ce "
                                             "compte ont ete deconnectes : connectez-vous avec le nouveau mot de passe.")));
}

// Shows a button instead of a finished confirmation, so that confirming takes a post carrying the
// hidden token.
QByteArray verifyForm(const QString &email, const QString &token)
{
    const QString body = QStringLiteral("<p>Confirmez que l'adresse <strong id=\"adresse\">%1</strong> est la votre.</p>"
                                        "<form method=\"post\" action=\"%2\">%3"
                                        "<button type=\"submit\" id=\"valider\">Confirmer mon adresse</button></form>")
                             .arg(escapeHtml(email), verifyPagePath, hiddenToken(token));
    return response(200, QStringLiteral("Verification de l'adresse mail"), body);
}

QByteArray verifyDone()
{
    return response(200, QStringLiteral("Adresse confirmee"),
                    paragraph(QStringLiteral("Votre adresse mail est confirmee. Vous pouvez revenir a l'application.")));
}

// Chooses the page for a link that no longer works: 410 for one that was good once, 404 for one
// that is not known. A kind other than passwordReset is worded as an address check.
QByteArray spentLink(const QString &kind, LinkState state)
{
    const bool reset = kind == mail_links::passwordReset;
    // No screen asks for a new address check: the account works without it, so say that.
    const QString again = reset ? QStringLiteral("Demandez un nouveau mail de reinitialisation depuis l'application (Mot de passe oublie).")
                                : QStringLiteral("Votre compte reste utilisable sans cette confirmation.");
    switch (state) {
    case LinkState::Used:
        return response(410, QStringLiteral("Lien deja utilise"),
                        paragraph(QStringLiteral("Ce lien a deja servi : il ne sert qu'une fois. ")
                                  + (reset ? again : QStringLiteral("Votre adresse mail a ete confirmee a sa premiere ouverture."))));
    case LinkState::Expired:
        // The durations in these texts are fixed words and must follow mail_links::validity.
        return response(410, QStringLiteral("Lien expire"),
                        paragraph((reset ? QStringLiteral("Ce lien a expire : il vaut une heure. ")
                                         : QStringLiteral("Ce lien a expire : il vaut 24 heures. "))
                                  + again));
    case LinkState::Unknown:
    // Valid has no page of its own here and falls to the unknown-link answer. With no default, a
    // compiler can warn when a new LinkState is left out.
    case LinkState::Valid:
        break;
    }
    return response(404, QStringLiteral("Lien inconnu"),
                    paragraph(QStringLiteral("Ce lien n'est pas valable : verifiez qu'il est complet. ") + again));
}

QByteArray notFound()
{
    return response(404, QStringLiteral("Page introuvable"), paragraph(QStringLiteral("Cette page n'existe pas.")));
}

// Takes a status such as the one in PageRequestReading::refusal; the page's text is the same for
// each, only the status line differs.
QByteArray refused(int status)
{
    return response(status, QStringLiteral("Demande refusee"), paragraph(QStringLiteral("Cette demande n'est pas comprise.")));
}

QByteArray unavailable()
{
    return response(503, QStringLiteral("Service indisponible"),
                    paragraph(QStringLiteral("Le serveur ne peut pas traiter la demande pour le moment. Reessayez dans un instant.")));
}

} // namespace pages

} // namespace server::mail
