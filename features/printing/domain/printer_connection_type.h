#pragma once

#include <QString>

#include <array>
#include <optional>

namespace printing {

// How a role's printer is reached: over the network, or built into a host terminal.
class PrinterConnectionType {
public:
    enum Value { lan, embedded };

    constexpr PrinterConnectionType(Value value = lan) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    QString storageKey() const; // "lan", "embedded"
    QString label() const;      // "Reseau local", "Imprimante integree"
    // "embedded" reads as embedded; anything else, or nothing, as lan.
    static PrinterConnectionType fromStorageKey(const std::optional<QString> &text);

    static constexpr std::array<Value, 2> values{lan, embedded};

private:
    Value m_value;
};

} // namespace printing
