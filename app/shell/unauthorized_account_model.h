/*
 * Offers the view a set of read-only texts and a sign-out action. Nothing is cached here: the
 * getters compute their text on each call, and one signal tells the view to call them all again.
 */
#pragma once

#include "core/widgets/view_model/scoped_view_model.h"

#include "platform/state/provider_watcher.h"

#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

namespace shell {

// The reason and the checks shown to a signed-in account that may not use the application.
class UnauthorizedAccountModel : public view_model::ScopedViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString reason READ reason NOTIFY changed)
    Q_PROPERTY(QString activeRestaurantLine READ activeRestaurantLine NOTIFY changed)
    Q_PROPERTY(QString emailLine READ emailLine NOTIFY changed)
    Q_PROPERTY(QString uidLine READ uidLine NOTIFY changed)
    Q_PROPERTY(QString profileRestaurantLine READ profileRestaurantLine NOTIFY changed)
    Q_PROPERTY(QString profileRoleLine READ profileRoleLine NOTIFY changed)
    Q_PROPERTY(QString activeAccountLine READ activeAccountLine NOTIFY changed)

public:
    using ScopedViewModel::ScopedViewModel;
    ~UnauthorizedAccountModel() override;

    // Empty while no scope is attached.
    QString reason() const;
    // Without a scope the lines below keep their label and show a fallback word.
    QString activeRestaurantLine() const;
    QString emailLine() const;
    QString uidLine() const;
    QString profileRestaurantLine() const;
    QString profileRoleLine() const;
    QString activeAccountLine() const;

    Q_INVOKABLE void signOut();

signals:
    void changed();

protected:
    void scopeAttached() override;

private:
    // Holding the watchers keeps the changed signal fed; they go with the model.
    std::vector<std::unique_ptr<state::ProviderWatcher>> m_watchers;
};

} // namespace shell
