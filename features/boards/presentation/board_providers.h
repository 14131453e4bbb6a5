#pragma once

#include "features/orders/domain/room_table_state.h"
#include "features/printing/application/room_print_service.h"

#include "platform/state/provider.h"

#include <functional>

namespace boards {

// The ticket a session would give now for a mode, without history: what the previews draw.
using PreviewDocumentBuilder =
    std::function<printing::RoomTicketDocument(printing::RoomTicketPreviewMode, const orders::RoomTableState &)>;

// Follows the application's print service.
extern const state::Provider<PreviewDocumentBuilder> boardPreviewDocumentsProvider;

// Pushes the order page of a session on the root navigator; the board does not wait for it.
void openRoomOrderPage(QObject *scope, const QString &tableId);

} // namespace boards
