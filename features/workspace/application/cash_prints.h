#pragma once

#include "ticket_sources.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>

namespace state {
class ProviderContainer;
}

namespace workspace {

// The cash notes being printed, shared by every print button of the page, and the cash drawer.
class CashPrints : public QObject {
    Q_OBJECT

public:
    // The drawer opens with the sources' cash settings of the moment.
    CashPrints(state::ProviderContainer &container, const TicketSources &sources, QObject *parent = nullptr);

    bool isCashPrintInFlight(const QString &sessionId) const { return m_inFlight.contains(sessionId); }
    // False when the session's note is already being printed.
    bool beginCashPrint(const QString &sessionId);
    void endCashPrint(const QString &sessionId);
    QCoro::Task<void> openCashDrawer();

signals:
    void changed();
    void messageShown(const QString &message);

private:
    state::ProviderContainer &m_container;
    const TicketSources &m_sources;
    QSet<QString> m_inFlight;
};

} // namespace workspace
