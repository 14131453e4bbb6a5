/*
 * Drives the login page: it checks what was typed, then signs in, creates an account or asks for a
 * reset mail through the account repository. Each action follows the same path: refuse while busy,
 * validate, fetch the repository, set busy, then run a coroutine that ends by showing a message
 * and clearing busy. The busy flag is what keeps two requests from overlapping. A successful
 * sign-in shows no message here.
 */
#include "login_page_model.h"

#include "login_messages.h"

#include "features/auth/application/auth_providers.h"
#include "features/auth/data/auth_repository.h"
#include "platform/state/async_value.h"

#include <QPointer>

#include <stdexcept>

namespace auth {
namespace {

// The English detail serves to recognise the failure and the French text is the fallback shown to
// the user.
QString friendlyErrorOf(const std::exception_ptr &error)
{
    const state::ErrorDescription description = state::describeError(error);
    return login::friendlyError(description.detail, description.text);
}

} // namespace

QString LoginPageModel::subtitle() const
{
    return m_createMode ? QStringLiteral("Creez votre compte en remplissant toutes les informations du profil.")
                        : QStringLiteral("Connectez-vous avec votre mail.");
}

QString LoginPageModel::mainButtonText() const
{
    return m_createMode ? QStringLiteral("Creer le compte") : QStringLiteral("Se connecter");
}

QString LoginPageModel::modeButtonText() const
{
    return m_createMode ? QStringLiteral("J ai deja un compte") : QStringLiteral("Creer un compte");
}

void LoginPageModel::toggleMode()
{
    // The mode stays fixed during a request, so the form does not change under a running
    // submission.
    if (m_busy)
        return;
    m_createMode = !m_createMode;
    emit modeChanged();
}

void LoginPageModel::togglePasswordHidden()
{
    m_passwordHidden = !m_passwordHidden;
    emit passwordHiddenChanged();
}

// Returns the first refusal in the order of the checks, or an empty string when the inputs may be
// sent. It relies on submit() having trimmed the texts, since lengths are counted as they come.
QString LoginPageModel::validate(const Inputs &inputs) const
{
    if (!login::looksLikeEmail(inputs.normalizedMail))
        return QStringLiteral("Veuillez saisir une adresse mail valide.");
    // The password is the one input not trimmed, so spaces count towards the six characters.
    if (inputs.password.size() < 6)
        return QStringLiteral("Le mot de passe doit contenir au moins 6 caracteres.");
    // Signing in needs only mail and password; the profile checks below apply to new accounts.
    if (!m_createMode)
        return {};
    if (inputs.fullName.size() < 2)
        return QStringLiteral("Veuillez saisir votre nom complet.");
    if (inputs.username.size() < 2)
        return QStringLiteral("Veuillez saisir un username.");
    // Counts characters, not digits: "12 34 56" has 8 and passes.
    if (inputs.phone.size() < 8)
        return QStringLiteral("Veuillez saisir un numero de telephone valide.");
    if (inputs.jobTitle.size() < 2)
        return QStringLiteral("Veuillez saisir votre poste ou fonction.");
    return {};
}

void LoginPageModel::submit()
{
    if (m_busy)
        return;
    Inputs inputs;
    inputs.mail = m_email.trimmed();
    // Both forms are kept: validation and registration use the normalized one, while sign-in
    // passes on the trimmed text as typed.
    inputs.normalizedMail = AuthRepository::normalizeLoginToEmail(inputs.mail);
    inputs.password = m_password;
    inputs.fullName = m_fullName.trimmed();
    inputs.username = m_username.trimmed();
    inputs.phone = m_phone.trimmed();
    inputs.jobTitle = m_jobTitle.trimmed();
    if (const QString refusal = validate(inputs); !refusal.isEmpty()) {
        showMessage(refusal);
        return;
    }
    auto authRepository = repository();
    if (!authRepository)
        return;
    // Set before the coroutine starts, so a second click finds the page busy.
    setBusy(true);
    runSubmit(std::move(authRepository), std::move(inputs), m_createMode);
}

void LoginPageModel::resetPassword()
{
    if (m_busy)
        return;
    // The same normalization as in submit(), so a login accepted there is understood here too.
    const QString mail = AuthRepository::normalizeLoginToEmail(m_email.trimmed());
    if (!login::looksLikeEmail(mail)) {
        showMessage(QStringLiteral("Saisissez votre mail avant de demander la reinitialisation."));
        return;
    }
    auto authRepository = repository();
    if (!authRepository)
        return;
    setBusy(true);
    runReset(std::move(authRepository), mail);
}

// The parameters are taken by value because the coroutine outlives submit(): its frame keeps the
// repository and inputs alive across the wait. The mode is likewise the one in force at
// submission.
QCoro::Task<void> LoginPageModel::runSubmit(std::shared_ptr<AuthGateway> repository, Inputs inputs,
                                            bool createMode)
{
    QPointer<LoginPageModel> self(this);
    QString message;
    try {
        if (createMode) {
            AccountRegistration account{.displayName = inputs.fullName,
                                        .email = inputs.normalizedMail,
                                        .jobTitle = inputs.jobTitle,
                                        .password = inputs.password,
                                        .phone = inputs.phone,
                                        .username = inputs.username};
            auto registering = repository->registerWithEmail(std::move(account));
            const std::optional<MailDelivery> check = co_await registering;
            message = login::accountCreatedMessage(check);
        } else {
            co_await repository->signInWithEmail(inputs.mail, inputs.password);
        }
    } catch (...) {
        // Every exception becomes a message here, so control reaches the code below and busy is
        // cleared after a failure as well.
        message = friendlyErrorOf(std::current_exception());
    }
    // The page may have been destroyed during the wait; message is a local, but showMessage and
    // setBusy need the model.
    if (!self)
        co_return;
    if (!message.isEmpty())
        showMessage(message);
    setBusy(false);
}

QCoro::Task<void> LoginPageModel::runReset(std::shared_ptr<AuthGateway> repository, QString mail)
{
    QPointer<LoginPageModel> self(this);
    QString message;
    try {
        auto sending = repository->sendPasswordResetEmail(mail);
        const MailDelivery delivery = co_await sending;
        message = login::resetMailMessage(delivery);
    } catch (...) {
        message = friendlyErrorOf(std::current_exception());
    }
    if (!self)
        co_return;
    // Shown unconditionally, unlike in runSubmit, because success and failure both set a text.
    showMessage(message);
    setBusy(false);
}

// Fetches the notice about an ended session as soon as the scope is available, and signals only if
// it differs from the one held.
void LoginPageModel::scopeAttached()
{
    QString notice;
    try {
        if (const auto authRepository = repository())
            notice = authRepository->endedSessionNotice();
    } catch (const std::logic_error &) {
        // A scope given no account service (the pages' own tests): nobody was signed out.
    }
    if (notice != m_sessionNotice) {
        m_sessionNotice = notice;
        emit sessionNoticeChanged();
    }
}

void LoginPageModel::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

// Null when the model has no container yet; callers then return without showing anything or
// becoming busy.
std::shared_ptr<AuthGateway> LoginPageModel::repository() const
{
    auto *providers = container();
    return providers ? providers->read(authRepositoryProvider) : nullptr;
}

} // namespace auth
