#pragma once

#include "features/orders/domain/room_table_state.h"

#include "platform/state/provider.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <functional>
#include <memory>

namespace general_settings {

struct ReportFinalizationGuardResult {
    bool canFinalize = false;
    QString message = {};
    // Open sessions with something on them.
    int openTables = 0;
    // Lines still waiting to be sent, closed sessions included, orders turned into quotes not.
    int pendingLines = 0;

    friend bool operator==(const ReportFinalizationGuardResult &, const ReportFinalizationGuardResult &) = default;
};

// Says whether a cash or service report could be finalised now.
class ReportFinalizationGuardService {
public:
    using ReadTables = std::function<QCoro::Task<QList<orders::RoomTableState>>()>;

    explicit ReportFinalizationGuardService(ReadTables readTables) : m_readTables(std::move(readTables)) {}

    // Open tables take precedence over pending lines; errors of the read propagate.
    QCoro::Task<ReportFinalizationGuardResult> evaluate() const;

    static ReportFinalizationGuardResult verdict(const QList<orders::RoomTableState> &sessions);

private:
    ReadTables m_readTables;
};

// Over every session of the active restaurant, rebuilt with its repository.
extern const state::Provider<std::shared_ptr<ReportFinalizationGuardService>> reportFinalizationGuardServiceProvider;

} // namespace general_settings
