/*
 * Builds account errors under one tag. The overload that takes only a code looks up its French
 * text and hands both to the other overload.
 */
#include "auth_error.h"

#include <QHash>

namespace auth {

docdb::CloudError authError(const QString &code)
{
    // Filled once, on the first call, and only read afterwards; C++ guards that first
    // initialisation, so worker threads can raise these errors too.
    static const QHash<QString, QString> messages{
        {codes::invalidCredential, QStringLiteral("Adresse mail ou mot de passe incorrect.")},
        {codes::userNotFound, QStringLiteral("Aucun compte ne correspond a cette adresse.")},
        {codes::emailAlreadyInUse, QStringLiteral("Cette adresse est deja utilisee par un autre compte.")},
        {codes::weakPassword, QStringLiteral("Le mot de passe doit contenir au moins 6 caracteres.")},
        {codes::invalidEmail, QStringLiteral("L adresse mail est mal formee.")},
        {codes::tooManyRequests,
         QStringLiteral("Trop de tentatives de connexion pour cette adresse. Reessayez dans 15 minutes.")},
        {codes::noCurrentUser, QStringLiteral("Aucun utilisateur connecte.")},
        {codes::mailNotConfigured,
         QStringLiteral("L'envoi de mails n'est pas configure sur ce serveur : demandez a l'administrateur.")},
    };
    // A code without an entry, such as internal-error, keeps its code and gets the general text.
    return authError(code, messages.value(code, QStringLiteral("Erreur d authentification.")));
}

docdb::CloudError authError(const QString &code, const QString &message)
{
    return docdb::CloudError(authErrorTag, code, message);
}

} // namespace auth
