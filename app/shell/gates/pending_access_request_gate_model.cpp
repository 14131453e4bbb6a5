/*
 * Watches the access requests of the restaurant and hands them, one at a time, to a review model
 * that the view shows. A change passes the role check, then the search for a fresh pending
 * request, and the review is opened on the next turn of the event loop. The showing flag is raised
 * before that turn and lowered in reviewClosed, so it covers the whole span.
 */
#include "pending_access_request_gate_model.h"

#include "features/auth/application/auth_providers.h"

#include <QTimer>

namespace gates {

PendingAccessRequestGateModel::PendingAccessRequestGateModel(QObject *parent) : view_model::ScopedViewModel(parent) {}

void PendingAccessRequestGateModel::scopeAttached()
{
    auto &providers = *container();
    // Kept built, so that the role is known when a request arrives.
    m_profileSubscription = providers.listen(auth::currentUserProfileProvider, [](const auto &) {});
    // The list present now prompts nothing; each later change may.
    m_requestsSubscription = providers.listen(
        auth::restaurantAccessRequestsStreamProvider,
        [this](const state::AsyncValue<QList<auth::RestaurantAccessRequest>> &requests) {
            handleAccessRequestsChanged(requests);
        });
}

QString PendingAccessRequestGateModel::accessRequestPromptKey(const auth::RestaurantAccessRequest &request)
{
    // For example, restaurant "r1", user "u7" and code "X9" give "r1:u7:X9"; a new code from the
    // same user is a new key.
    return request.restaurantId + QLatin1Char(':') + request.userId + QLatin1Char(':') + request.inviteCode;
}

void PendingAccessRequestGateModel::handleAccessRequestsChanged(
    const state::AsyncValue<QList<auth::RestaurantAccessRequest>> &requests)
{
    if (!container())
        return;
    const auto profile = container()->read(auth::currentUserProfileProvider);
    const auto *loaded = profile.valueOrNull();
    // The pointer is null without a value, and the optional inside can be empty too. A role of "
    // Admin " passes, since it is trimmed and lowered first.
    if (!loaded || !*loaded || (*loaded)->role.trimmed().toLower() != QLatin1String("admin"))
        return;
    const auto *list = requests.valueOrNull();
    // Requests that arrive during a review are not marked, so a later change of the list can still
    // prompt them.
    if (!list || m_showing)
        return;
    for (const auto &request : *list) {
        const QString key = accessRequestPromptKey(request);
        if (!request.isPending() || m_promptedKeys.contains(key))
            continue;
        // Marked before the dialog opens, so closing it undecided does not prompt the same key
        // again here.
        m_promptedKeys.insert(key);
        setShowing(true);
        // After the current frame, like any dialog opened from a change.
        QTimer::singleShot(0, this, [this, request] { openReview(request); });
        return;
    }
}

void PendingAccessRequestGateModel::openReview(const auth::RestaurantAccessRequest &request)
{
    if (!container()) {
        // The scope may go between scheduling and this call; the flag must drop or no later
        // request could prompt.
        setShowing(false);
        return;
    }
    m_review = new users::AccessRequestReviewModel(*container(), request, this);
    connect(m_review, &users::AccessRequestReviewModel::finished, this, &PendingAccessRequestGateModel::reviewClosed);
    emit reviewChanged();
}

void PendingAccessRequestGateModel::reviewClosed()
{
    if (!m_review)
        return;
    m_review->dismiss();
    // Deletion is deferred because this slot can be running inside the review's own finished
    // signal.
    m_review->deleteLater();
    m_review = nullptr;
    emit reviewChanged();
    setShowing(false);
}

void PendingAccessRequestGateModel::setShowing(bool showing)
{
    if (showing == m_showing)
        return;
    m_showing = showing;
    emit showingChanged();
}

} // namespace gates
