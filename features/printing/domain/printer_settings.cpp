/*
 * Picks one role's printer configuration or ticket layout out of the settings, and builds the full
 * set from the stored document. fromMap looks up a role's configuration under its storage value at
 * the top level, and its layout under the same key inside the "layouts" map. The two lookup
 * methods return references into the settings object, so they must not outlive it.
 */
#include "printer_settings.h"

#include "features/printing/domain/printer_stored_fields.h"

#include "features/orders/domain/stored_fields.h"

namespace printing {

const PrinterConfig &PrinterSettings::configFor(PrinterRole role) const
{
    switch (role) {
    case PrinterRole::caisse: return caisse;
    case PrinterRole::bar: return bar;
    case PrinterRole::cuisine: return cuisine;
    }
    return caisse;
}

const PrinterTicketLayoutConfig &PrinterSettings::layoutFor(PrinterRole role) const
{
    switch (role) {
    case PrinterRole::caisse: return caisseLayout;
    case PrinterRole::bar: return barLayout;
    case PrinterRole::cuisine: return cuisineLayout;
    }
    return caisseLayout;
}

PrinterSettings PrinterSettings::fromMap(const std::optional<docdb::Map> &map)
{
    if (!map)
        return empty();
    const auto *layoutsValue = orders::stored::find(*map, QStringLiteral("layouts"));
    // A "layouts" value that is missing or not a map counts as empty, which leaves every role with
    // its default layout.
    const docdb::Map layouts = layoutsValue && layoutsValue->isMap() ? layoutsValue->toMap() : docdb::Map{};
    const auto configOf = [&](PrinterRole role) {
        // An entry that exists but is not a map throws here, so the whole read fails rather than
        // this one role.
        return PrinterConfig::fromMap(stored::map(*map, role.storageValue()));
    };
    const auto layoutOf = [&](PrinterRole role) {
        return PrinterTicketLayoutConfig::fromMap(stored::map(layouts, role.storageValue()), role);
    };
    PrinterSettings settings;
    settings.caisse = configOf(PrinterRole::caisse);
    settings.bar = configOf(PrinterRole::bar);
    settings.cuisine = configOf(PrinterRole::cuisine);
    settings.caisseLayout = layoutOf(PrinterRole::caisse);
    settings.barLayout = layoutOf(PrinterRole::bar);
    settings.cuisineLayout = layoutOf(PrinterRole::cuisine);
    return settings;
}

} // namespace printing
