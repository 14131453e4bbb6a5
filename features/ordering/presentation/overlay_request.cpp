/*
 * Lets a flow open an overlay and wait for its answer. The channel's ask publishes a request, the
 * view answers or dismisses it, and the settled result resumes the flow. A request settles once,
 * and a refused answer leaves it open.
 */
#include "overlay_request.h"

#include <QPointer>
#include <QQmlEngine>

#include <utility>

namespace ordering {

OverlayRequest::OverlayRequest(OrderKinds::Overlay kind, QVariantMap properties, Validator validator, QObject *parent)
    : QObject(parent), m_kind(kind), m_properties(std::move(properties)), m_validator(std::move(validator))
{
}

void OverlayRequest::answer(const QVariant &value)
{
    if (isSettled())
        return;
    if (m_validator) {
        if (const auto error = m_validator(value)) {
            m_errorText = *error;
            emit errorTextChanged();
            return;
        }
    }
    // Setting the value can resume the waiting flow at once, so the view is told to close first.
    emit settled();
    m_answer.setValue(std::optional<QVariant>(value));
}

void OverlayRequest::dismiss()
{
    if (isSettled())
        return;
    emit settled();
    m_answer.setValue(std::optional<QVariant>());
}

void OverlayRequest::clearError()
{
    if (m_errorText.isEmpty())
        return;
    m_errorText.clear();
    emit errorTextChanged();
}

OverlayChannel::~OverlayChannel()
{
    // The waiting flow resumes inside this call and must find the channel already gone.
    if (auto *open = std::exchange(m_current, nullptr))
        open->dismiss();
}

void OverlayChannel::closeAll()
{
    if (m_current)
        m_current->dismiss();
}

QCoro::Task<std::optional<QVariant>> OverlayChannel::ask(OrderKinds::Overlay kind, QVariantMap properties,
                                                          OverlayRequest::Validator validator)
{
    // Only one overlay is open at a time: the earlier flow gets nothing as its answer.
    closeAll();
    // The request outlives the channel while its flow still holds the answer.
    auto request = std::make_shared<OverlayRequest>(kind, std::move(properties), std::move(validator));
    QPointer<OverlayChannel> self(this);
    // The shared pointer owns the request, so the QML engine must not delete it.
    QQmlEngine::setObjectOwnership(request.get(), QQmlEngine::CppOwnership);
    m_current = request.get();
    emit currentChanged();
    emit requested(request.get());
    const auto answer = request->result();
    auto value = co_await answer;
    // During the wait the channel may have been destroyed or moved on to a newer request, which
    // must not be cleared here.
    if (self && self->m_current == request.get()) {
        self->m_current = nullptr;
        emit self->currentChanged();
    }
    co_return value;
}

} // namespace ordering
