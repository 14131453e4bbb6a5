#pragma once

#include "settings_hub_model.h"
#include "settings_kinds.h"

namespace general_settings {

// The point-of-sale rows: catalog, notes, tickets, payments, customers, quotes, rules, reports.
std::vector<SettingsTile> pointOfSaleTiles();

// The rows of a rule hub (none for RuleHub::None).
std::vector<SettingsTile> ruleHubTiles(RuleHub hub);

// A rule hub; reachable only through the point-of-sale hub, so it checks no right itself.
class RuleHubModel : public view_model::ScopedViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(general_settings::SettingsKinds::RuleHub hub READ hub WRITE setHub NOTIFY hubChanged)
    Q_PROPERTY(kit::MapRowsModel *tiles READ tiles CONSTANT)

public:
    explicit RuleHubModel(QObject *parent = nullptr);

    RuleHub hub() const { return m_hub; }
    void setHub(RuleHub hub);
    kit::MapRowsModel *tiles() const { return m_tiles; }
    Q_INVOKABLE void open(const QString &name) const;

signals:
    void hubChanged();

private:
    RuleHub m_hub = RuleHub::None;
    kit::MapRowsModel *const m_tiles;
};

// The point-of-sale hub, open to those who manage the catalog.
class PointOfSaleSettingsPageModel : public view_model::ScopedViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool canManageCatalog READ canManageCatalog NOTIFY changed)
    Q_PROPERTY(kit::MapRowsModel *tiles READ tiles CONSTANT)

public:
    explicit PointOfSaleSettingsPageModel(QObject *parent = nullptr);
    ~PointOfSaleSettingsPageModel() override;

    bool canManageCatalog() const;
    kit::MapRowsModel *tiles() const { return m_tiles; }

    // Opens the row's page with the scope, its own properties and what of the extra ones it takes.
    Q_INVOKABLE void open(const QString &name, const QVariantMap &extraProperties = {}) const;

signals:
    void changed();

protected:
    void scopeAttached() override;

private:
    std::unique_ptr<state::ProviderWatcher> m_right;
    kit::MapRowsModel *const m_tiles;
};

} // namespace general_settings
