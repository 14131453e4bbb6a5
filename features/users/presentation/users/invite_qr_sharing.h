#pragma once

#include "invite_qr_dialog_model.h"
#include "users_page_parts.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace users {

// The QR code of an invitation: a new one generated, or a listed one shown again, in its
// dialog; one dialog at a time.
class InviteQrSharing : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the users page")
    Q_PROPERTY(users::InviteQrDialogModel *dialog READ dialog NOTIFY dialogChanged)

public:
    // `providers` is the page's scope, null until it has one.
    InviteQrSharing(const UsersFeeds &feeds, std::function<state::ProviderContainer *()> providers, QObject *parent);

    InviteQrDialogModel *dialog() const { return m_dialog; }

    // A new invitation, shown in the dialog when it comes back.
    Q_INVOKABLE void generate();
    // A listed invitation, while it is still valid.
    Q_INVOKABLE void show(const QString &inviteCode);
    Q_INVOKABLE void dialogClosed();

signals:
    void dialogChanged();

private:
    void open(const auth::RestaurantInvite &invite);
    QCoro::Task<void> generateTask();

    const UsersFeeds &m_feeds;
    std::function<state::ProviderContainer *()> m_providers;
    QPointer<InviteQrDialogModel> m_dialog;
};

} // namespace users
