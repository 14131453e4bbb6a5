/*
 * Opens the QR dialog for a new invitation or for one already listed. generate() awaits the
 * controller and show() searches the active invitations, and both pass the invitation found to
 * open(). open() replaces the current dialog model, and dialogClosed() lets it go.
 */
#include "invite_qr_sharing.h"

#include "core/time/clock.h"
#include "core/widgets/kit/page_kit.h"
#include "features/auth/application/auth_providers.h"
#include "features/auth/application/user_management_controller.h"
#include "platform/state/provider_container.h"

namespace users {

InviteQrSharing::InviteQrSharing(const UsersFeeds &feeds, std::function<state::ProviderContainer *()> providers,
                                 QObject *parent)
    : QObject(parent), m_feeds(feeds), m_providers(std::move(providers))
{
}

void InviteQrSharing::generate()
{
    // generateTask() uses the container without testing it, so the test belongs here.
    if (m_providers())
        generateTask();
}

QCoro::Task<void> InviteQrSharing::generateTask()
{
    const QPointer<InviteQrSharing> self(this);
    auto *providers = m_providers();
    const auto controller = providers->read(auth::userManagementControllerProvider);
    const auto messenger = providers->read(kit::snackBarMessengerProvider);
    // Still empty after the try block when the call threw, which selects the error message below.
    std::optional<auth::RestaurantInvite> invite;
    QString failure;
    try {
        invite = co_await controller->createPhysicalJoinInvite();
    } catch (...) {
        failure = state::describeError(std::current_exception()).text;
    }
    if (!self)
        co_return;
    if (invite)
        self->open(*invite);
    else
        messenger->show(QStringLiteral("QR impossible: ") + failure);
}

void InviteQrSharing::show(const QString &inviteCode)
{
    auto *providers = m_providers();
    const QDateTime now = providers ? providers->read(core::clockProvider)->now() : QDateTime::currentDateTime();
    for (const auto &invite : m_feeds.activeInvites(now)) {
        if (invite.inviteCode == inviteCode) {
            open(invite);
            return;
        }
    }
}

void InviteQrSharing::open(const auth::RestaurantInvite &invite)
{
    // Asked for again, since the scope may have changed while generateTask() was waiting.
    auto *providers = m_providers();
    if (!providers)
        return;
    // With a dialog already open, dialogChanged() fires twice: once for null, once for the new
    // model.
    dialogClosed();
    m_dialog = new InviteQrDialogModel(*providers, invite, this);
    emit dialogChanged();
}

void InviteQrSharing::dialogClosed()
{
    if (!m_dialog)
        return;
    // Its model goes once the dialog has closed.
    m_dialog->dismiss();
    m_dialog->deleteLater();
    m_dialog = nullptr;
    emit dialogChanged();
}

} // namespace users
