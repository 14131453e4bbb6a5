#pragma once

#include "room_print_service.h"

#include "platform/state/provider.h"

#include <memory>

namespace printing {

// Rebuilt whenever the printer settings, the queue or the catalog rules change.
extern const state::Provider<std::shared_ptr<RoomPrintService>> roomPrintServiceProvider;

} // namespace printing
