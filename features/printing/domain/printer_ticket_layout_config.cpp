/*
 * Builds, edits and stores the text sizes and visibility of one role's ticket parts. Defaults and
 * presets both come from layoutWith, which fills the two maps from a table of sizes. fromMap
 * starts from the role's defaults and overwrites what the stored map supplies, while the copy
 * methods leave the original untouched and change one entry in a copy.
 */
#include "printer_ticket_layout_config.h"

#include "features/orders/domain/stored_fields.h"

#include <array>

namespace printing {

namespace {

using C = TicketLayoutComponent;
using S = TicketTextScale;
using Sizes = std::array<TicketTextScale::Value, 11>; // in component order

// Sizes are matched to components by position alone, so every table must follow the order of
// TicketLayoutComponent::values. Here index 2, large, belongs to deliveryHighlight and index 8,
// small, to modificationLine; reordering the components without the tables would silently shift
// the sizes.
constexpr Sizes cuisineSizes{S::xlarge, S::normal, S::large, S::normal, S::large, S::normal,
                             S::large,  S::normal, S::small, S::large,  S::large};
constexpr Sizes barSizes{S::xlarge, S::normal, S::normal, S::normal, S::normal, S::normal,
                         S::large,  S::normal, S::small,  S::large,  S::large};
constexpr Sizes caisseSizes{S::large,  S::normal, S::large, S::normal, S::normal, S::normal,
                            S::normal, S::normal, S::small, S::xlarge, S::large};
constexpr Sizes compactSizes{S::large,  S::small, S::normal, S::small,  S::normal, S::small,
                             S::normal, S::small, S::xsmall, S::large, S::normal};
constexpr Sizes productionReadableSizes{S::xlarge, S::normal, S::xlarge, S::normal, S::large, S::normal,
                                        S::xlarge, S::large,  S::normal, S::xlarge, S::large};

PrinterTicketLayoutConfig layoutWith(PrinterRole role, const Sizes &sizes)
{
    PrinterTicketLayoutConfig layout;
    layout.role = role;
    // Writes an entry for every component, so a layout built here never depends on the fallbacks
    // in sizeFor and isVisible.
    for (std::size_t i = 0; i < C::values.size(); ++i) {
        layout.sizes.insert(C::values[i], sizes[i]);
        layout.visibility.insert(C::values[i], true);
    }
    return layout;
}

const Sizes &defaultSizes(PrinterRole role)
{
    switch (role) {
    case PrinterRole::cuisine: return cuisineSizes;
    case PrinterRole::bar: return barSizes;
    case PrinterRole::caisse: return caisseSizes;
    }
    return caisseSizes;
}

} // namespace

TicketTextScale PrinterTicketLayoutConfig::sizeFor(TicketLayoutComponent component) const
{
    return sizes.value(component, TicketTextScale::normal);
}

bool PrinterTicketLayoutConfig::isVisible(TicketLayoutComponent component) const
{
    return visibility.value(component, true);
}

PrinterTicketLayoutConfig PrinterTicketLayoutConfig::copyWithComponent(TicketLayoutComponent component,
                                                                       TicketTextScale scale) const
{
    auto copy = *this;
    copy.sizes.insert(component, scale);
    return copy;
}

PrinterTicketLayoutConfig PrinterTicketLayoutConfig::copyWithVisibility(TicketLayoutComponent component,
                                                                        bool visible) const
{
    auto copy = *this;
    copy.visibility.insert(component, visible);
    return copy;
}

PrinterTicketLayoutConfig PrinterTicketLayoutConfig::applyPreset(TicketLayoutPreset preset) const
{
    switch (preset) {
    case TicketLayoutPreset::compact: return layoutWith(role, compactSizes);
    case TicketLayoutPreset::productionReadable: return layoutWith(role, productionReadableSizes);
    // The standard preset has no table of its own and ends in the role's defaults, so its sizes
    // vary by role, whereas the other two presets give the same sizes to every role.
    case TicketLayoutPreset::standard: break;
    }
    return defaultsFor(role);
}

PrinterTicketLayoutConfig PrinterTicketLayoutConfig::defaultsFor(PrinterRole role)
{
    return layoutWith(role, defaultSizes(role));
}

PrinterTicketLayoutConfig PrinterTicketLayoutConfig::fromMap(const std::optional<docdb::Map> &map, PrinterRole role)
{
    auto layout = defaultsFor(role);
    if (!map)
        return layout;
    // Older layouts keep the sizes at their top level.
    const auto *components = orders::stored::find(*map, QStringLiteral("components"));
    // Without a "components" map the sizes are looked up at the top level, so {"total": "xl"} sets
    // total to xlarge. Once "components" is a map, top-level sizes are ignored.
    const docdb::Map sizeSource = components && components->isMap() ? components->toMap() : *map;
    const auto *visibilityValue = orders::stored::find(*map, QStringLiteral("visibility"));
    const docdb::Map visibilitySource =
        visibilityValue && visibilityValue->isMap() ? visibilityValue->toMap() : docdb::Map{};
    for (const auto component : C::values) {
        const QString key = TicketLayoutComponent(component).storageKey();
        const auto size = sizeSource.value(key);
        // A text that names no known size becomes normal, while a value that is not a text keeps
        // the role's default. For caisse, total stays xlarge when the stored value is a number but
        // turns normal when it is "huge".
        if (size.isString())
            layout.sizes.insert(component, TicketTextScale::fromStorageKey(size.toString()));
        const auto visible = visibilitySource.value(key);
        if (visible.isBool())
            layout.visibility.insert(component, visible.toBool());
    }
    return layout;
}

docdb::Map PrinterTicketLayoutConfig::toMap() const
{
    docdb::Map components;
    // Only entries present in the map are written. A component missing from sizes therefore comes
    // back from fromMap with the role's default size, not with the normal that sizeFor reports for
    // it.
    for (auto it = sizes.cbegin(); it != sizes.cend(); ++it)
        components.insert(TicketLayoutComponent(it.key()).storageKey(), it.value().storageKey());
    docdb::Map visible;
    for (auto it = visibility.cbegin(); it != visibility.cend(); ++it)
        visible.insert(TicketLayoutComponent(it.key()).storageKey(), it.value());
    return {{QStringLiteral("components"), components}, {QStringLiteral("visibility"), visible}};
}

} // namespace printing
