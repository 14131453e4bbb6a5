/*
 * Exposes two kinds of data to the reports dashboard in QML: session counts read live from the
 * providers, and the outcome of the last finalisation check kept in members. check() writes those
 * members and emits changed, the one signal behind all the properties, so the card's state, title,
 * message and chips are read again together.
 */
#pragma once

#include "settings_kinds.h"

#include "features/general_settings/application/report_finalization_guard_service.h"

#include "core/widgets/view_model/scoped_view_model.h"
#include "platform/state/subscription.h"

#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <vector>

namespace general_settings {

// The reports dashboard: live counts of the service, and the finalisation check, run when
// the page opens and again on demand.
class PointOfSaleReportsPageModel : public view_model::ScopedViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString openTablesText READ openTablesText NOTIFY changed)
    Q_PROPERTY(QString closedTablesText READ closedTablesText NOTIFY changed)
    Q_PROPERTY(QString pendingLinesText READ pendingLinesText NOTIFY changed)
    Q_PROPERTY(general_settings::SettingsKinds::LoadState guardState READ guardState NOTIFY changed)
    Q_PROPERTY(QString guardError READ guardError NOTIFY changed)
    Q_PROPERTY(bool canFinalize READ canFinalize NOTIFY changed)
    Q_PROPERTY(QString guardTitle READ guardTitle NOTIFY changed)
    Q_PROPERTY(QString guardMessage READ guardMessage NOTIFY changed)
    Q_PROPERTY(QString openChip READ openChip NOTIFY changed)
    Q_PROPERTY(QString pendingChip READ pendingChip NOTIFY changed)

public:
    using ScopedViewModel::ScopedViewModel;
    ~PointOfSaleReportsPageModel() override;

    QString openTablesText() const;
    QString closedTablesText() const;
    QString pendingLinesText() const;
    LoadState guardState() const;
    QString guardError() const { return m_error; }
    // False without a result, so a running or failed check also gives the title "Finalisation
    // bloquee".
    bool canFinalize() const { return m_result && m_result->canFinalize; }
    QString guardTitle() const { return canFinalize() ? QStringLiteral("Rapport pret") : QStringLiteral("Finalisation bloquee"); }
    QString guardMessage() const { return m_result ? m_result->message : QString(); }
    // Counts the open tables found by the check, so it can differ from openTablesText() until the
    // next check.
    QString openChip() const;
    QString pendingChip() const;

    // Runs the check again; the card shows "Controle en cours" meanwhile.
    Q_INVOKABLE void recheck();

signals:
    void changed();

protected:
    void scopeAttached() override;

private:
    // Clears the previous outcome before waiting, so an old approval is not shown during a new
    // check.
    QCoro::Task<void> check();

    std::vector<state::Subscription> m_tables;
    // Empty during a check and after one that threw; the chips then show 0 and the message is
    // empty.
    std::optional<ReportFinalizationGuardResult> m_result;
    // Filled from the exception of a failed check; guardState() reports Error when it is not
    // empty.
    QString m_error;
    // Raised when a check starts and lowered only by the newest one.
    bool m_checking = false;
    // Only the newest check may answer.
    int m_generation = 0;
};

} // namespace general_settings
