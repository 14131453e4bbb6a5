#include "printer_role.h"

namespace catalog {

QString PrinterRole::storageValue() const
{
    switch (m_value) {
    case caisse: return QStringLiteral("caisse");
    case bar: return QStringLiteral("bar");
    case cuisine: return QStringLiteral("cuisine");
    }
    return {};
}

std::optional<PrinterRole> PrinterRole::fromStorageValue(const QString &text)
{
    for (const auto value : values) {
        if (PrinterRole(value).storageValue() == text)
            return PrinterRole(value);
    }
    return std::nullopt;
}

} // namespace catalog
