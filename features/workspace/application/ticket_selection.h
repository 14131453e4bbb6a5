#pragma once

#include "features/printing/domain/room_ticket_preview_mode.h"

#include <QObject>
#include <QString>

#include <optional>

namespace workspace {

enum class CashWorkspace { caisse, tickets };

// What the user picked on the orders page: the selected session, the workspace and the
// preview's mode. Each choice is announced; a workspace chosen is announced apart.
class TicketSelection : public QObject {
    Q_OBJECT

public:
    explicit TicketSelection(QObject *parent = nullptr);

    std::optional<QString> selectedId() const { return m_selectedId; }
    CashWorkspace workspace() const { return m_workspace; }
    printing::RoomTicketPreviewMode previewMode() const { return m_previewMode; }

    void selectTicket(const QString &sessionId);
    void setWorkspace(CashWorkspace workspace);
    void setPreviewMode(printing::RoomTicketPreviewMode mode);
    // Tickets workspace with the session selected; when compact, its sheet after this frame.
    void openTicketFromCash(const QString &sessionId, bool compact);
    void clearSelectionIf(const QString &sessionId);

    // Unannounced: the selection as a build shows it, the tickets workspace once the filters
    // are put back. The build under way is the announcement.
    void follow(std::optional<QString> shown) { m_selectedId = std::move(shown); }
    void showTickets() { m_workspace = CashWorkspace::tickets; }

signals:
    void changed();
    void workspaceChosen();
    void detailSheetRequested(const QString &sessionId);

private:
    std::optional<QString> m_selectedId;
    CashWorkspace m_workspace = CashWorkspace::tickets;
    printing::RoomTicketPreviewMode m_previewMode = printing::RoomTicketPreviewMode::caisse;
};

} // namespace workspace
