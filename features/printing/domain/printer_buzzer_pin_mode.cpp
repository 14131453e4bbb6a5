/*
 * Maps the buzzer's pin choice to its stored key and label, and a stored key back to the choice by
 * exact match, so "PIN5" reads as pin2.
 */
#include "printer_buzzer_pin_mode.h"

namespace printing {

QString PrinterBuzzerPinMode::storageKey() const
{
    switch (m_value) {
    case pin2: return QStringLiteral("pin2");
    case pin5: return QStringLiteral("pin5");
    case both: return QStringLiteral("both");
    }
    // Reached only with a value outside the three enumerators.
    return {};
}

QString PrinterBuzzerPinMode::label() const
{
    switch (m_value) {
    case pin2: return QStringLiteral("RJ11 pin 2");
    case pin5: return QStringLiteral("RJ11 pin 5");
    case both: return QStringLiteral("Auto (pin2 + pin5)");
    }
    return {};
}

PrinterBuzzerPinMode PrinterBuzzerPinMode::fromStorageKey(const std::optional<QString> &text)
{
    if (text && *text == u"pin5")
        return pin5;
    if (text && *text == u"both")
        return both;
    return pin2;
}

} // namespace printing
