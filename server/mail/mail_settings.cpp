/*
 * Turns the server's option strings into checked mail settings, or throws MailSettingsError at the
 * first rule broken. Without a relay URL the default settings come back, which means mail is off,
 * and the other mail options are then errors rather than ignored. With one, the relay address, the
 * sender, the credentials, the public address and the retry delay are checked in that order. An
 * exception leaves before the return, so the caller gets no half-filled settings.
 */
#include "mail_settings.h"

#include "platform/auth/credential_rules.h"

#include <QFile>
#include <QHostAddress>

namespace server::mail {

namespace {

QString value(const QHash<QString, QString> &values, const char *name)
{
    return values.value(QLatin1String(name));
}

// Presence, not content: an option passed with an empty value counts as given here, while value()
// returns an empty string both for it and for a missing one.
bool given(const QHash<QString, QString> &values, const char *name)
{
    return values.contains(QLatin1String(name));
}

// Lets through a scheme, a host and an optional port. A lone "/" as path is accepted and removed,
// so a caller can append its own path without doubling the slash. Which schemes are allowed is
// left to the caller.
QUrl checkedUrl(const QString &option, const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        throw MailSettingsError(QStringLiteral("%1: adresse illisible \"%2\"").arg(option, text));
    // Comes before the next check because that one quotes the whole text in its message, and a
    // password in the address would be quoted with it.
    if (!url.userInfo().isEmpty())
        throw MailSettingsError(QStringLiteral("%1: pas d'identifiants dans l'adresse (ils seraient affiches)").arg(option));
    if ((!url.path().isEmpty() && url.path() != QLatin1String("/")) || url.hasQuery() || url.hasFragment())
        throw MailSettingsError(QStringLiteral("%1: seulement un protocole, un hote et un port, recu \"%2\"").arg(option, text));
    return url.adjusted(QUrl::StripTrailingSlash | QUrl::RemovePath);
}

// Takes the password from the file when that option is given, otherwise from the environment,
// where an unset variable yields an empty string. The caller compares that emptiness with the
// user's.
QString readPassword(const QHash<QString, QString> &values, const QProcessEnvironment &environment)
{
    const QString variable = QStringLiteral("ORVANEL_SERVER_SMTP_PASSWORD");
    const bool fromFile = given(values, "--smtp-password-file");
    // Presence is what conflicts: a variable that is set but empty is still refused next to the
    // file option.
    if (fromFile && environment.contains(variable))
        throw MailSettingsError(QStringLiteral("--smtp-password-file et %1: l'un ou l'autre").arg(variable));
    if (!fromFile)
        return environment.value(variable);
    const QString path = value(values, "--smtp-password-file");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw MailSettingsError(QStringLiteral("--smtp-password-file: lecture impossible de %1").arg(path));
    // Trailing line ends go, however many there are, and spaces stay: "abc \r\n" gives "abc " with
    // its space.
    QByteArray content = file.readAll();
    // The line end an editor leaves is not part of the password.
    while (content.endsWith('\n') || content.endsWith('\r'))
        content.chop(1);
    return QString::fromUtf8(content);
}

} // namespace

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // The text is parsed as a literal address, with no name lookup. A host name other than
    // localhost therefore gives a null address and counts as remote, even if it resolves to this
    // machine.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

MailSettings readMailSettings(const QHash<QString, QString> &values, const QProcessEnvironment &environment,
                              bool serverUsesTls)
{
    MailSettings settings;
    // An empty --smtp-url is given too, so it goes on to checkedUrl, which refuses it for want of
    // a host instead of turning mail off.
    if (!given(values, "--smtp-url")) {
        for (const char *name : {"--mail-from", "--smtp-user", "--smtp-password-file", "--public-url", "--mail-retry-seconds"}) {
            if (given(values, name))
                throw MailSettingsError(QStringLiteral("%1 sans --smtp-url: les mails sont desactives").arg(QLatin1String(name)));
        }
        return settings;
    }
    settings.smtpUrl = checkedUrl(QStringLiteral("--smtp-url"), value(values, "--smtp-url"));
    const QString scheme = settings.smtpUrl.scheme().toLower();
    if (scheme != QLatin1String("smtps") && scheme != QLatin1String("smtp"))
        throw MailSettingsError(QStringLiteral("--smtp-url: smtps://hote:465 ou smtp://hote:587 (STARTTLS), recu \"%1\"")
                                    .arg(settings.smtpUrl.toString()));

    settings.mailFrom = auth::normalizeEmail(value(values, "--mail-from"));
    if (!auth::isValidEmail(settings.mailFrom))
        throw MailSettingsError(QStringLiteral("--mail-from ADRESSE manquant ou invalide (l'expediteur des mails)"));

    settings.smtpUser = value(values, "--smtp-user");
    settings.smtpPassword = readPassword(values, environment);
    // Both empty means a relay without authentication, both filled means a login; one without the
    // other is refused.
    if (settings.smtpUser.isEmpty() != settings.smtpPassword.isEmpty())
        throw MailSettingsError(QStringLiteral(
            "--smtp-user et le mot de passe du relais (--smtp-password-file ou ORVANEL_SERVER_SMTP_PASSWORD) vont ensemble"));

    if (!given(values, "--public-url"))
        throw MailSettingsError(QStringLiteral(
            "--public-url manquant: l'adresse https://hote:port de ce serveur que les navigateurs joignent (liens des mails)"));
    settings.publicUrl = checkedUrl(QStringLiteral("--public-url"), value(values, "--public-url"));
    const QString pageScheme = settings.publicUrl.scheme().toLower();
    // Together with the two checks below this leaves two cases: https when the server has a
    // certificate, or http on a loopback host when it has none. Plain http to a loopback host is
    // refused once the server uses TLS, since its pages are then https.
    const bool plainAllowed = !serverUsesTls && isLoopbackHost(settings.publicUrl.host());
    if (pageScheme != QLatin1String("https") && !(pageScheme == QLatin1String("http") && plainAllowed))
        throw MailSettingsError(QStringLiteral("--public-url: https:// obligatoire (http:// seulement sur la boucle locale sans TLS)"));
    if (pageScheme == QLatin1String("https") && !serverUsesTls)
        throw MailSettingsError(QStringLiteral("--public-url en https:// demande --cert et --key"));

    if (given(values, "--mail-retry-seconds")) {
        bool ok = false;
        // toInt clears ok on an empty, non-numeric or overflowing text, so those fail like 0 or
        // 3601 do. The upper bound equals the sender's longest retry delay.
        const int seconds = value(values, "--mail-retry-seconds").toInt(&ok);
        if (!ok || seconds < 1 || seconds > 3600)
            throw MailSettingsError(QStringLiteral("--mail-retry-seconds attend un entier de 1 a 3600"));
        settings.firstRetry = std::chrono::seconds(seconds);
    }
    return settings;
}

} // namespace server::mail
