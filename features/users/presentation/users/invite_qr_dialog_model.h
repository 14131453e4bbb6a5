#pragma once

#include "clipboard.h"

#include "core/widgets/kit/snack_bar_messenger.h"
#include "features/auth/domain/restaurant_invite.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace state {
class ProviderContainer;
}

namespace users {

// The QR dialog of one invitation: what it shows and its "Copier code" action.
class InviteQrDialogModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made for one invitation by the users page")
    Q_PROPERTY(QString restaurantLine READ restaurantLine CONSTANT)
    Q_PROPERTY(QString inviteCode READ inviteCode CONSTANT)
    Q_PROPERTY(QString payload READ payload CONSTANT)

public:
    InviteQrDialogModel(state::ProviderContainer &container, auth::RestaurantInvite invite, QObject *parent = nullptr);

    const auth::RestaurantInvite &invite() const { return m_invite; }
    // The restaurant name, or "Rejoindre ce restaurant".
    QString restaurantLine() const;
    QString inviteCode() const { return m_invite.inviteCode; }
    // The invitation payload, signed by the invitation's creator.
    QString payload() const;

    // Puts the code on the clipboard; confirms it while the dialog is open.
    Q_INVOKABLE void copyCode();
    // The dialog has closed.
    Q_INVOKABLE void dismiss() { m_open = false; }
    bool isOpen() const { return m_open; }

private:
    std::shared_ptr<Clipboard> m_clipboard;
    std::shared_ptr<kit::SnackBarMessenger> m_messenger;
    auth::RestaurantInvite m_invite;
    bool m_open = true;
};

} // namespace users
