#pragma once

#include <QString>

#include <array>

namespace printing {

// Relative size of a ticket line, from the smallest to the largest.
class TicketTextScale {
public:
    enum Value { xsmall, small, normal, large, xlarge };

    constexpr TicketTextScale(Value value = normal) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    QString storageKey() const;
    // Exact, case-sensitive, with the short aliases ("xs", "m", "xl" ...); anything else is normal.
    static TicketTextScale fromStorageKey(const QString &text);

    static constexpr std::array<Value, 5> values{xsmall, small, normal, large, xlarge};

private:
    Value m_value;
};

} // namespace printing
