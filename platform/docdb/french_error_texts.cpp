/*
 * Turns error codes, caught exceptions and Qt's system messages into French sentences for the
 * screen. userErrorText sorts a caught exception by type and tag, then uses its own message or
 * goes through the CloudError overload, which logs the English detail and looks up the code. Text
 * without a translation gets a general sentence.
 */
#include "french_error_texts.h"

#include <QHash>
#include <QLoggingCategory>

namespace docdb {

namespace {

Q_LOGGING_CATEGORY(errorDetails, "orvanel.errors")

} // namespace

QString frenchErrorText(const QString &code)
{
    static const QHash<QString, QString> texts{
        {codes::permissionDenied, QStringLiteral("Acces refuse par le serveur.")},
        {codes::unavailable, QStringLiteral("Serveur injoignable : l'appareil est hors ligne ou le serveur est arrete.")},
        {codes::failedPrecondition, QStringLiteral("Operation impossible dans l'etat actuel des donnees.")},
        {codes::deadlineExceeded, QStringLiteral("Le serveur n'a pas repondu a temps.")},
        {codes::notFound, QStringLiteral("Document introuvable.")},
        {codes::aborted, QStringLiteral("Operation interrompue par une modification simultanee. Recommencez.")},
        {codes::alreadyExists, QStringLiteral("Ce document existe deja.")},
        {codes::invalidArgument, QStringLiteral("Donnees refusees par le serveur.")},
        {codes::internal, QStringLiteral("Erreur interne du serveur.")},
        {codes::dataLoss, QStringLiteral("Un document enregistre est illisible.")},
        {codes::unknown, QStringLiteral("Le serveur n'a pas confirme l'operation : verifiez puis recommencez.")},
    };
    // A code absent from the table still shows in the sentence, so the user can report it.
    const auto found = texts.constFind(code);
    return found != texts.cend() ? *found : QStringLiteral("Erreur du serveur (%1).").arg(code);
}

QString frenchErrorText(const CloudError &error)
{
    // The detail is logged here because the returned sentence depends on the code alone and drops
    // the message. The "%s" format keeps percent signs in the text from being read as format
    // directives.
    qCInfo(errorDetails, "%s", qPrintable(error.toText()));
    return frenchErrorText(error.code());
}

QString userErrorText(const std::exception_ptr &error)
{
    // Rethrowing is how the type behind an exception_ptr is found; the pointer must not be null.
    // CloudError has to be caught before its base std::exception, or the screen would show what(),
    // with its "[tag/code]" prefix.
    try {
        std::rethrow_exception(error);
    } catch (const CloudError &cloud) {
        // Other layers (sign-in) already speak French in their messages.
        if (cloud.tag() == QLatin1String("cloud_firestore"))
            return frenchErrorText(cloud);
        // A refusal tagged "orvanel" shows its own message; with an empty message the sentence for
        // its code stands in.
        return cloud.message().isEmpty() ? frenchErrorText(cloud) : cloud.message();
    } catch (const std::exception &other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
    }
    // Reached when the thrown object does not derive from std::exception.
    return QStringLiteral("Erreur inconnue");
}

QString frenchSystemErrorText(const QString &qtErrorText)
{
    // Qt's own wording (QAbstractSocket, QFileDevice), which this program does not translate.
    static const QHash<QString, QString> texts{
        {QStringLiteral("The bound address is already in use"), QStringLiteral("adresse deja utilisee")},
        {QStringLiteral("The address is protected"), QStringLiteral("adresse protegee (droits insuffisants)")},
        {QStringLiteral("The address is not available"), QStringLiteral("adresse indisponible sur cette machine")},
        {QStringLiteral("Unsupported socket operation"), QStringLiteral("operation reseau non prise en charge")},
        {QStringLiteral("Permission denied"), QStringLiteral("acces refuse")},
        {QStringLiteral("No such file or directory"), QStringLiteral("fichier introuvable")},
    };
    // Apart from surrounding spaces the match is exact, case included, so a different wording from
    // Qt falls through to the general sentence.
    const auto found = texts.constFind(qtErrorText.trimmed());
    if (found != texts.cend())
        return *found;
    // The general sentence sends the user to the log, so the original text must be written there.
    qCInfo(errorDetails, "%s", qPrintable(qtErrorText));
    return QStringLiteral("erreur systeme (voir le journal)");
}

} // namespace docdb
