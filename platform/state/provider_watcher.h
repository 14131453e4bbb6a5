#pragma once

#include "platform/state/provider_container.h"

#include <QObject>

namespace state {

// Lets a view model follow a provider through a Qt signal; it reads the
// provider again when changed() is emitted.
class ProviderWatcher : public QObject {
    Q_OBJECT
public:
    template <typename P>
    ProviderWatcher(ProviderContainer &container, const P &provider, QObject *parent = nullptr)
        : QObject(parent), m_subscription(container.listen(provider, [this](const auto &) { emit changed(); }))
    {
    }

signals:
    void changed();

private:
    Subscription m_subscription;
};

} // namespace state
