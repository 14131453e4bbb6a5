#pragma once

#include "features/printing/domain/ticket_text_scale.h"

#include <QString>

#include <array>
#include <optional>

namespace printing {

// The paper of a role's printer; it sets the width of every printed line.
class PrinterPaperWidth {
public:
    enum Value { mm58, mm80 };

    constexpr PrinterPaperWidth(Value value = mm80) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    QString storageKey() const; // "58mm", "80mm"
    QString label() const;      // "58 mm", "80 mm"
    // "58mm" reads as mm58; anything else, or nothing, as mm80.
    static PrinterPaperWidth fromStorageKey(const std::optional<QString> &text);

    // Characters of one printed line at the given scale.
    int charsPerLine(TicketTextScale scale) const;

    static constexpr std::array<Value, 2> values{mm58, mm80};

private:
    Value m_value;
};

} // namespace printing
