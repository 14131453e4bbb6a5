/*
 * Gives the QR dialog of one invitation its texts and its copy action. The invitation is kept as
 * it was when the dialog was made, and the clipboard and messenger are taken from the container at
 * that time. The container is therefore not needed afterwards.
 */
#include "invite_qr_dialog_model.h"

#include "core/widgets/kit/page_kit.h"
#include "features/auth/domain/invitation/invitation_qr_payload.h"
#include "platform/state/provider_container.h"

namespace users {

InviteQrDialogModel::InviteQrDialogModel(state::ProviderContainer &container, auth::RestaurantInvite invite,
                                         QObject *parent)
    : QObject(parent), m_clipboard(container.read(clipboardProvider)),
      m_messenger(container.read(kit::snackBarMessengerProvider)), m_invite(std::move(invite))
{
}

QString InviteQrDialogModel::restaurantLine() const
{
    return m_invite.restaurantName.isEmpty() ? QStringLiteral("Rejoindre ce restaurant") : m_invite.restaurantName;
}

QString InviteQrDialogModel::payload() const
{
    return auth::buildRestaurantInviteQrPayload(m_invite.createdBy, m_invite.inviteCode, m_invite.restaurantId,
                                                m_invite.restaurantName);
}

void InviteQrDialogModel::copyCode()
{
    m_clipboard->setText(m_invite.inviteCode);
    // The code is copied even after dismiss(); only the confirmation needs an open dialog.
    if (m_open)
        m_messenger->show(QStringLiteral("Code invitation copie."));
}

} // namespace users
