/*
 * Holds an editable copy of one access request and sends the decision on it to the user management
 * controller. The constructor seeds the editable fields from the request, and approve() and
 * reject() each start a coroutine that awaits the controller. Both coroutines end in report(),
 * which closes the review, shows the result and emits finished(). The request stays as it was
 * received, so the heading and the user id do not follow edits.
 */
#include "access_request_review_model.h"

#include "core/widgets/kit/page_kit.h"
#include "features/auth/application/auth_providers.h"
#include "features/auth/application/user_management_controller.h"
#include "platform/state/provider_container.h"

#include <QPointer>
#include <QVariantMap>

namespace users {

// The editable fields are trimmed from m_request, which works because m_request is declared before
// them and so already holds the moved request.
AccessRequestReviewModel::AccessRequestReviewModel(state::ProviderContainer &container,
                                                   auth::RestaurantAccessRequest request, QObject *parent)
    : QObject(parent), m_container(container), m_messenger(container.read(kit::snackBarMessengerProvider)),
      m_request(std::move(request)),
      m_displayName(m_request.displayName.trimmed()), m_phone(m_request.phone.trimmed()),
      m_jobTitle(m_request.jobTitle.trimmed())
{
}

QString AccessRequestReviewModel::heading() const
{
    // A name made only of spaces counts as missing, so the heading moves on to the email and then
    // to the user id.
    if (!m_request.displayName.trimmed().isEmpty())
        return m_request.displayName.trimmed();
    if (!m_request.email.trimmed().isEmpty())
        return m_request.email.trimmed();
    return m_request.userId;
}

QString AccessRequestReviewModel::emailLine() const
{
    return m_request.email.isEmpty() ? QStringLiteral("Sans email") : m_request.email;
}

QString AccessRequestReviewModel::restaurantLine() const
{
    const QString name = m_request.restaurantName.trimmed();
    return QStringLiteral("Restaurant: ") + (name.isEmpty() ? m_request.restaurantId : name);
}

QString AccessRequestReviewModel::codeLine() const
{
    return QStringLiteral("Code: ") + m_request.inviteCode;
}

void AccessRequestReviewModel::setRole(const QString &role)
{
    // Setting the same role again emits nothing, which keeps a two-way QML binding from looping. A
    // real change also refreshes roleDescription, which shares the signal.
    if (role == m_role)
        return;
    m_role = role;
    emit roleChanged();
}

QVariantList AccessRequestReviewModel::roleOptions()
{
    const auto option = [](const QString &label, const QString &value) {
        return QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("value"), value}};
    };
    return {option(QStringLiteral("Manager"), QStringLiteral("manager")),
            option(QStringLiteral("Admin"), QStringLiteral("admin")),
            option(QStringLiteral("Staff"), QStringLiteral("staff"))};
}

QString AccessRequestReviewModel::describeRole(const QString &role)
{
    // " ADMIN " becomes "admin" and matches. Text that is neither admin nor manager, the empty
    // string included, gets the Staff description.
    const QString normalized = role.trimmed().toLower();
    if (normalized == QLatin1String("admin"))
        return QStringLiteral("Admin: gere les utilisateurs, reglages et actions sensibles. A utiliser seulement pour "
                              "une personne de confiance.");
    if (normalized == QLatin1String("manager"))
        return QStringLiteral("Manager: supervise le service et certains reglages metier, sans devenir proprietaire "
                              "du restaurant.");
    return QStringLiteral("Staff: acces operationnel au POS pour prendre les commandes et travailler pendant le "
                          "service.");
}

void AccessRequestReviewModel::approve()
{
    // A QCoro task starts at once and runs on when its returned object is dropped, so this returns
    // at the first suspension.
    approveTask();
}

void AccessRequestReviewModel::reject()
{
    rejectTask();
}

QCoro::Task<void> AccessRequestReviewModel::approveTask()
{
    // The model may be deleted while the controller works. The pointer is then null and report()
    // is not called on a dead object.
    const QPointer<AccessRequestReviewModel> self(this);
    const auto controller = m_container.read(auth::userManagementControllerProvider);
    // The fields are copied before the wait, so edits made meanwhile do not change what is sent.
    auth::AccessApproval approval{.displayName = m_displayName,
                                  .jobTitle = m_jobTitle,
                                  .phone = m_phone,
                                  .role = m_role,
                                  .userId = m_request.userId};
    const auto result = co_await controller->approveAccessRequest(std::move(approval));
    if (self)
        report(result);
}

QCoro::Task<void> AccessRequestReviewModel::rejectTask()
{
    const QPointer<AccessRequestReviewModel> self(this);
    const auto controller = m_container.read(auth::userManagementControllerProvider);
    const auto result = co_await controller->rejectAccessRequest(m_request.userId);
    if (self)
        report(result);
}

void AccessRequestReviewModel::report(const core::SettingsActionResult &result)
{
    // The first result to arrive closes the review, so if approve() and reject() are both under
    // way the later result is dropped.
    if (!m_open)
        return;
    // Cleared before finished() goes out, so its slots already see a closed review.
    m_open = false;
    kit::showSettingsActionResultWithMessenger(*m_messenger, result);
    emit finished(result.message);
}

} // namespace users
