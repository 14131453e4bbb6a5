#pragma once

#include <QString>

#include <array>
#include <optional>

namespace catalog {

// A printer role, stored as the text of its name; lists of roles stay texts.
class PrinterRole {
public:
    enum Value { caisse, bar, cuisine };

    constexpr PrinterRole(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    QString storageValue() const;
    // How users see the role everywhere: "Imprimante Cuisine".
    QString label() const;
    // The title of the role's tickets: "Ticket Cuisine".
    QString ticketTitle() const;
    static std::optional<PrinterRole> fromStorageValue(const QString &text);

    static constexpr std::array<Value, 3> values{caisse, bar, cuisine};

private:
    Value m_value;
};

} // namespace catalog
