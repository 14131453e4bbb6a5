#pragma once

#include "provider_scope.h"

#include <QObject>
#include <QPointer>

namespace view_model {

// Base of the screens' view models: they receive the provider scope from their page.
class ScopedViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *scope READ scope WRITE setScope NOTIFY scopeChanged)

public:
    using QObject::QObject;

    QObject *scope() const { return m_scope; }
    void setScope(QObject *scope);

signals:
    void scopeChanged();

protected:
    // Null until a ProviderScope is given.
    state::ProviderContainer *container() const { return m_scope ? &m_scope->container() : nullptr; }
    // Called once a scope has been given, to start watching providers.
    virtual void scopeAttached() {}

private:
    QPointer<ProviderScope> m_scope;
};

} // namespace view_model
