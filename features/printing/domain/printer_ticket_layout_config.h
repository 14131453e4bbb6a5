#pragma once

#include "features/printing/domain/ticket_layout_component.h"
#include "features/printing/domain/ticket_text_scale.h"

#include "features/catalog/domain/printer_role.h"
#include "platform/docdb/value.h"

#include <QMap>

#include <optional>

namespace printing {

using catalog::PrinterRole;

// How the tickets of one role are sized, and which of their parts are printed.
struct PrinterTicketLayoutConfig {
    PrinterRole role = PrinterRole::caisse;
    QMap<TicketLayoutComponent::Value, TicketTextScale> sizes{};
    QMap<TicketLayoutComponent::Value, bool> visibility{};

    // normal when the layout does not mention the component.
    TicketTextScale sizeFor(TicketLayoutComponent component) const;
    // Visible when the layout does not mention the component.
    bool isVisible(TicketLayoutComponent component) const;

    PrinterTicketLayoutConfig copyWithComponent(TicketLayoutComponent component, TicketTextScale scale) const;
    PrinterTicketLayoutConfig copyWithVisibility(TicketLayoutComponent component, bool visible) const;
    // Every component visible again, with the preset's sizes.
    PrinterTicketLayoutConfig applyPreset(TicketLayoutPreset preset) const;

    // Every component visible, with the role's recommended sizes.
    static PrinterTicketLayoutConfig defaultsFor(PrinterRole role);
    // Read over the role's defaults; a wrong kind of value under a component key is
    // ignored, an entry that is not a map is the caller's type error.
    static PrinterTicketLayoutConfig fromMap(const std::optional<docdb::Map> &map, PrinterRole role);
    // {"components": {key: size}, "visibility": {key: bool}}; the role is the caller's key.
    docdb::Map toMap() const;

    friend bool operator==(const PrinterTicketLayoutConfig &, const PrinterTicketLayoutConfig &) = default;
};

} // namespace printing
