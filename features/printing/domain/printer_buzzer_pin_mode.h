#pragma once

#include <QString>

#include <array>
#include <optional>

namespace printing {

// Which RJ11 pin(s) of the printer's drawer-kick connector carry the buzzer pulse.
class PrinterBuzzerPinMode {
public:
    enum Value { pin2, pin5, both };

    constexpr PrinterBuzzerPinMode(Value value = pin2) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    QString storageKey() const; // "pin2", "pin5", "both"
    QString label() const;      // "RJ11 pin 2", "RJ11 pin 5", "Auto (pin2 + pin5)"
    // "pin5" and "both" read as themselves; anything else, or nothing, as pin2.
    static PrinterBuzzerPinMode fromStorageKey(const std::optional<QString> &text);

    static constexpr std::array<Value, 3> values{pin2, pin5, both};

private:
    Value m_value;
};

} // namespace printing
