#pragma once

#include "platform/state/provider_container.h"

#include <QObject>

namespace view_model {

// Hands the application's provider container to the view models of the screens; the
// container outlives every screen.
class ProviderScope : public QObject {
    Q_OBJECT

public:
    explicit ProviderScope(state::ProviderContainer &container, QObject *parent = nullptr)
        : QObject(parent), m_container(container)
    {
    }

    state::ProviderContainer &container() const { return m_container; }

private:
    state::ProviderContainer &m_container;
};

} // namespace view_model
