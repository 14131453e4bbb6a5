#pragma once

#include "settings_hub_model.h"

namespace general_settings {

// The point-of-sale rows: catalog, notes, tickets, payments, customers, quotes, rules, reports.
std::vector<SettingsTile> pointOfSaleTiles();

// The rows of a rule hub: "rules" (the two blocks), "orderRules" (the three tabs) or
// "catalogRules" (the catalog rule pages).
std::vector<SettingsTile> ruleHubTiles(const QString &hub);

// A rule hub; reachable only through the point-of-sale hub, so it checks no right itself.
class RuleHubModel : public view_model::ScopedViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString hub READ hub WRITE setHub NOTIFY hubChanged)
    Q_PROPERTY(kit::MapRowsModel *tiles READ tiles CONSTANT)

public:
    explicit RuleHubModel(QObject *parent = nullptr);

    QString hub() const { return m_hub; }
    void setHub(const QString &hub);
    kit::MapRowsModel *tiles() const { return m_tiles; }
    Q_INVOKABLE void open(const QString &name) const;

signals:
    void hubChanged();

private:
    QString m_hub;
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

    // Opens the row's page with the scope and the given extra properties.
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
