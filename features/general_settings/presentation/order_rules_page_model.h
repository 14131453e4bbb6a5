#pragma once

#include "settings_kinds.h"

#include "core/actions/settings_action_result.h"
#include "core/widgets/view_model/scoped_view_model.h"
#include "features/catalog/domain/catalog_rules.h"
#include "platform/state/subscription.h"

#include <QCoro/QCoroTask>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace general_settings {

// The order-rule pages: live counters over the order sessions and the one rule edited here,
// whether a paid order goes to the cash register by itself.
class OrderRulesPageModel : public view_model::ScopedViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString openTablesText READ openTablesText NOTIFY changed)
    Q_PROPERTY(QString closedTablesText READ closedTablesText NOTIFY changed)
    Q_PROPERTY(QString pendingLinesText READ pendingLinesText NOTIFY changed)
    Q_PROPERTY(QString closedInCashText READ closedInCashText NOTIFY changed)
    Q_PROPERTY(QString closedAmountText READ closedAmountText NOTIFY changed)
    Q_PROPERTY(general_settings::SettingsKinds::LoadState rulesState READ rulesState NOTIFY changed)
    Q_PROPERTY(QString rulesError READ rulesError NOTIFY changed)
    Q_PROPERTY(bool autoClose READ autoClose NOTIFY changed)
    Q_PROPERTY(QString autoCloseSubtitle READ autoCloseSubtitle NOTIFY changed)

public:
    using ScopedViewModel::ScopedViewModel;
    ~OrderRulesPageModel() override;

    QString openTablesText() const;
    QString closedTablesText() const;
    QString pendingLinesText() const;
    QString closedInCashText() const;
    QString closedAmountText() const;
    LoadState rulesState() const;
    QString rulesError() const;
    bool autoClose() const;
    QString autoCloseSubtitle() const;

    // Saves the stored rules with the switch's new value; the switch follows the stored
    // rules, so it keeps its value when the save fails.
    Q_INVOKABLE void setAutoClose(bool value);

signals:
    void changed();

protected:
    void scopeAttached() override;

private:
    QCoro::Task<void> save(QCoro::Task<core::SettingsActionResult> saving);
    // The stored rules, or the last ones read while a refresh loads; none on error.
    std::optional<catalog::CatalogRules> shownRules() const;

    mutable std::optional<catalog::CatalogRules> m_lastRules;

    std::vector<state::Subscription> m_tables;
    std::optional<state::Subscription> m_rules;
};

} // namespace general_settings
