#pragma once

#include <QString>

#include <array>

namespace printing {

// The parts of a printed ticket whose size and visibility are set per role.
class TicketLayoutComponent {
public:
    enum Value {
        primaryHeader,
        subtitle,
        deliveryHighlight,
        contextInfo,
        sectionHeader,
        categoryHeader,
        itemTitle,
        itemDetail,
        modificationLine,
        total,
        footerDateTime,
    };

    constexpr TicketLayoutComponent(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    // The value's name.
    QString storageKey() const;

    static constexpr std::array<Value, 11> values{primaryHeader, subtitle,       deliveryHighlight, contextInfo,
                                                  sectionHeader, categoryHeader, itemTitle,         itemDetail,
                                                  modificationLine, total,       footerDateTime};

private:
    Value m_value;
};

// Ready-made sets of sizes; never stored.
enum class TicketLayoutPreset { compact, standard, productionReadable };

} // namespace printing
