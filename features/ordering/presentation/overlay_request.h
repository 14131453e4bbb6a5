#pragma once

#include "order_kinds.h"

#include "core/async/deferred.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace ordering {

// One dialog or sheet that a flow waits on. The view shows it by its kind and answers
// it once; closing it any other way dismisses it, which answers nothing.
class OverlayRequest : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the view models")
    Q_PROPERTY(ordering::OrderKinds::Overlay kind READ kind CONSTANT)
    Q_PROPERTY(QVariantMap properties READ properties CONSTANT)
    // Set when the answer was refused; the overlay stays open.
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)

public:
    // Returns the error to show for a refused answer, or nothing to accept it.
    using Validator = std::function<std::optional<QString>(const QVariant &)>;

    OverlayRequest(OrderKinds::Overlay kind, QVariantMap properties, Validator validator = {}, QObject *parent = nullptr);

    OrderKinds::Overlay kind() const { return m_kind; }
    QVariantMap properties() const { return m_properties; }
    QString errorText() const { return m_errorText; }
    bool isSettled() const { return m_answer.isSettled(); }

    Q_INVOKABLE void answer(const QVariant &value);
    Q_INVOKABLE void dismiss();
    Q_INVOKABLE void clearError();

    // Nothing when dismissed.
    const core::Deferred<std::optional<QVariant>> &result() const { return m_answer; }

signals:
    void errorTextChanged();
    // The overlay may close.
    void settled();

private:
    OrderKinds::Overlay m_kind;
    QVariantMap m_properties;
    Validator m_validator;
    QString m_errorText;
    core::Deferred<std::optional<QVariant>> m_answer;
};

// Whether the page that runs a flow is still shown; copies share the answer, so a flow
// keeps one by value and checks it after every await before it touches its page.
class PageGuard {
public:
    bool isMounted() const { return *m_mounted; }
    void unmount() { *m_mounted = false; }

private:
    std::shared_ptr<bool> m_mounted = std::make_shared<bool>(true);
};

// The one way the view models open a dialog or sheet and await its answer. The view
// listens to requested(); a page that goes away dismisses what is still open.
class OverlayChannel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a view model")
    Q_PROPERTY(ordering::OverlayRequest *current READ current NOTIFY currentChanged)

public:
    using QObject::QObject;
    ~OverlayChannel() override;

    // Nothing when dismissed or when the channel closed meanwhile.
    QCoro::Task<std::optional<QVariant>> ask(OrderKinds::Overlay kind, QVariantMap properties,
                                              OverlayRequest::Validator validator = {});
    OverlayRequest *current() const { return m_current; }
    // Dismisses the open overlay, if any.
    void closeAll();

signals:
    void requested(ordering::OverlayRequest *request);
    void currentChanged();

private:
    OverlayRequest *m_current = nullptr;
};

} // namespace ordering
