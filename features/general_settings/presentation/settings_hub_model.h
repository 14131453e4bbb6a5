#pragma once

#include "core/widgets/kit/map_rows_model.h"
#include "core/widgets/view_model/scoped_view_model.h"
#include "platform/state/provider_watcher.h"

#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

namespace general_settings {

// The rights the settings hub reads; all false while the profile loads or when it failed.
struct SettingsHubRights {
    bool profileLoaded = false;
    bool canManageUsers = false;
    bool canManageRestaurant = false;
    bool canManageReservationSettings = false;
    bool canManageCatalog = false;
    bool canManagePrinters = false;
};

// One row of a settings list: what it shows, and the page it opens when allowed.
struct SettingsTile {
    QString name;
    QString glyph;
    QString title;
    QString subtitle;
    bool allowed = true;
    QString page;
    // Given to the page as it opens, besides its scope.
    QVariantMap pageProperties;
    // What the opening screen may hand over to this page (a form of a lower area); the rest
    // of what it offers is not given.
    QStringList takes;
};

// The hub's rows for these rights: restricted rows stay with the refusal text, the
// connected-users row appears only for those who manage users.
std::vector<SettingsTile> settingsHubTiles(const SettingsHubRights &rights);

// A settings list's rows (name, glyph, title, subtitle, allowed), keyed by the row's name.
kit::MapRowsModel *newTileRows(QObject *parent);
void showTiles(kit::MapRowsModel &rows, const std::vector<SettingsTile> &tiles);

// The entry to every settings page, rebuilt whenever a right changes.
class SettingsHubModel : public view_model::ScopedViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kit::MapRowsModel *tiles READ tiles CONSTANT)

public:
    explicit SettingsHubModel(QObject *parent = nullptr);
    ~SettingsHubModel() override;

    kit::MapRowsModel *tiles() const { return m_tiles; }

    // Opens the row's page on the root navigator; a refused row opens nothing.
    Q_INVOKABLE void open(const QString &name) const;

signals:
    void changed();

protected:
    void scopeAttached() override;

private:
    SettingsHubRights rights() const;
    // A right changed: the rows follow, each redrawn only if it changed.
    void rightsChanged();

    std::vector<std::unique_ptr<state::ProviderWatcher>> m_watchers;
    kit::MapRowsModel *const m_tiles;
};

} // namespace general_settings
