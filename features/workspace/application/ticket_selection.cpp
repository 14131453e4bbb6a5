/*
 * Holds the selected ticket, workspace and preview mode, and updates them before emitting so that
 * receivers read the new state.
 */
#include "ticket_selection.h"

#include <QTimer>

namespace workspace {

TicketSelection::TicketSelection(QObject *parent) : QObject(parent) {}

void TicketSelection::selectTicket(const QString &sessionId)
{
    m_selectedId = sessionId;
    emit changed();
}

void TicketSelection::setWorkspace(CashWorkspace workspace)
{
    // Choosing the current workspace again is silent.
    if (workspace == m_workspace)
        return;
    m_workspace = workspace;
    emit changed();
    emit workspaceChosen();
}

void TicketSelection::setPreviewMode(printing::RoomTicketPreviewMode mode)
{
    m_previewMode = mode;
    emit changed();
}

// Unlike setWorkspace, this announces the workspace even when it was already the tickets one.
void TicketSelection::openTicketFromCash(const QString &sessionId, bool compact)
{
    m_selectedId = sessionId;
    m_workspace = CashWorkspace::tickets;
    emit changed();
    emit workspaceChosen();
    if (!compact)
        return;
    // After the tickets workspace has been drawn, and only while the page is there.
    QTimer::singleShot(0, this, [this, sessionId] { emit detailSheetRequested(sessionId); });
}

void TicketSelection::clearSelectionIf(const QString &sessionId)
{
    // A different selection is left alone and nothing is emitted.
    if (m_selectedId == sessionId) {
        m_selectedId.reset();
        emit changed();
    }
}

} // namespace workspace
