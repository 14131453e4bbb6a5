#pragma once

namespace printing {

// The three previews of a session: its production tickets and its cash note.
enum class RoomTicketPreviewMode { bar, cuisine, caisse };

} // namespace printing
