#pragma once

#include "core/widgets/view_model/scoped_view_model.h"
#include "features/auth/domain/restaurant_access_request.h"
#include "features/users/presentation/users/access_request_review_model.h"
#include "platform/state/async_value.h"
#include "platform/state/subscription.h"

#include <QPointer>
#include <QSet>
#include <QtQml/qqmlregistration.h>

namespace gates {

// Asks an administrator to review each new access request: on every change of the
// restaurant's requests, the first pending one not yet prompted by this gate opens a review.
class PendingAccessRequestGateModel : public view_model::ScopedViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(users::AccessRequestReviewModel *review READ review NOTIFY reviewChanged)
    Q_PROPERTY(bool showing READ showing NOTIFY showingChanged)

public:
    explicit PendingAccessRequestGateModel(QObject *parent = nullptr);

    users::AccessRequestReviewModel *review() const { return m_review; }
    bool showing() const { return m_showing; }

    void handleAccessRequestsChanged(const state::AsyncValue<QList<auth::RestaurantAccessRequest>> &requests);
    // The review dialog has closed, whichever way.
    Q_INVOKABLE void reviewClosed();

    // "restaurantId:userId:inviteCode".
    static QString accessRequestPromptKey(const auth::RestaurantAccessRequest &request);

signals:
    void reviewChanged();
    void showingChanged();

protected:
    void scopeAttached() override;

private:
    void openReview(const auth::RestaurantAccessRequest &request);
    void setShowing(bool showing);

    state::Subscription m_requestsSubscription;
    state::Subscription m_profileSubscription;
    QSet<QString> m_promptedKeys;
    bool m_showing = false;
    QPointer<users::AccessRequestReviewModel> m_review;
};

} // namespace gates
