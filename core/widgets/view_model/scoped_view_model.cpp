/*
 * Takes the page's scope; an object of another type counts as null, and listeners are told before
 * scopeAttached runs.
 */
#include "scoped_view_model.h"

namespace view_model {

void ScopedViewModel::setScope(QObject *scope)
{
    auto *providers = qobject_cast<ProviderScope *>(scope);
    if (providers == m_scope)
        return;
    m_scope = providers;
    emit scopeChanged();
    if (m_scope)
        scopeAttached();
}

} // namespace view_model
