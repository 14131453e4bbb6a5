/*
 * Chooses the French sentences the login page shows for failures, reset mails and new accounts.
 * Failures are recognised by searching their English detail for known fragments in a fixed table,
 * while the mail messages depend on the delivery state alone.
 */
#include "login_messages.h"

#include <array>

namespace auth::login {
namespace {

// These shared sentences must stay above the table: globals in one source file are initialised in
// order, and the rows copy them.
const QString wrongCredentials = QStringLiteral("Mail ou mot de passe incorrect.");
const QString googleNetwork = QStringLiteral(
    "Connexion au serveur impossible (erreur reseau). Verifiez Internet, date/heure automatiques, "
    "puis reessayez sur un autre reseau (partage 4G).");
const QString firestoreDenied = QStringLiteral(
    "Acces refuse temporairement par le serveur. Reessayez une fois. Si le probleme persiste, deconnectez puis "
    "reconnectez votre compte.");

// The pattern is a fragment to find anywhere in the error detail, not the whole text.
struct Row {
    QString pattern;
    QString message;
};

// Tested in order, case-sensitive.
const std::array<Row, 13> rows{{
    {QStringLiteral("wrong-password"), wrongCredentials},
    {QStringLiteral("invalid-credential"), wrongCredentials},
    {QStringLiteral("user-not-found"), QStringLiteral("Aucun compte trouve avec ce mail.")},
    {QStringLiteral("email-already-in-use"), QStringLiteral("Un compte existe deja avec ce mail.")},
    {QStringLiteral("weak-password"), QStringLiteral("Le mot de passe est trop faible.")},
    {QStringLiteral("account-exists-with-different-credential"),
     QStringLiteral("Un compte existe deja avec une autre methode de connexion.")},
    {QStringLiteral("insufficient-permissions"),
     QStringLiteral("Vous n avez pas les droits necessaires pour cette action.")},
    {QStringLiteral("network_error"), googleNetwork},
    {QStringLiteral("apiexception: 7"), googleNetwork},
    {QStringLiteral("permission-denied"), firestoreDenied},
    {QStringLiteral("permission denied"), firestoreDenied},
    {QStringLiteral("too-many-requests"), QStringLiteral("Trop de tentatives. Reessayez plus tard.")},
    // A server without a mail relay, or the embedded store: said as it is, not as a connection failure.
    {QStringLiteral("mail-not-configured"),
     QStringLiteral("L'envoi de mails n'est pas configure sur ce serveur : demandez a l'administrateur.")},
}};

} // namespace

// A coarse filter against slips, not a check of the address: "a.b@c" passes, "user@host" does not.
bool looksLikeEmail(const QString &text)
{
    return text.contains(QLatin1Char('@')) && text.contains(QLatin1Char('.'));
}

// The first matching row wins, so a new pattern that contains an existing one must go above it.
// For example, a detail holding "wrong-password" gives the credentials sentence, and frenchText is
// then ignored.
QString friendlyError(const QString &errorDetail, const QString &frenchText)
{
    for (const Row &row : rows) {
        if (errorDetail.contains(row.pattern, Qt::CaseSensitive))
            return row.message;
    }
    return QStringLiteral("Erreur de connexion : ") + frenchText;
}

QString resetMailMessage(MailDelivery delivery)
{
    // Queued is the only state singled out; any other value reads as sent.
    if (delivery == MailDelivery::Queued)
        return QStringLiteral("Mail de reinitialisation en attente : le serveur de mail ne repond pas, "
                              "il sera envoye automatiquement des son retour.");
    return QStringLiteral("Mail de reinitialisation envoye.");
}

// An empty check must stay distinct from a queued one: the first mentions no mail, the second
// promises one later.
QString accountCreatedMessage(std::optional<MailDelivery> check)
{
    if (!check)
        return QStringLiteral("Compte cree.");
    if (*check == MailDelivery::Queued)
        return QStringLiteral("Compte cree. Le mail de verification est en attente : le serveur de mail ne repond pas, "
                              "il sera envoye automatiquement des son retour.");
    return QStringLiteral("Compte cree. Verifiez votre email avant de continuer.");
}

} // namespace auth::login
