/*
 * Reads, changes and writes the buzzer settings. Both fromMap and copyWith pass the numbers
 * through the same two helpers, which hold the limits and the defaults for absent values; toMap
 * writes the fields as they stand.
 */
#include "printer_buzzer_settings.h"

#include "features/printing/domain/printer_stored_fields.h"

#include <algorithm>

namespace printing {

namespace {

// Clamping happens in 64 bits before the narrowing to int, so a huge stored number becomes 500
// instead of wrapping. 20 gives 50, and an absent value gives 120, which must match the default in
// the struct.
int clampedMillis(const std::optional<qint64> &value)
{
    return value ? int(std::clamp<qint64>(*value, 50, 500)) : 120;
}

// 0 gives 1 and 9 gives 5.
int clampedRepeats(const std::optional<qint64> &value)
{
    return value ? int(std::clamp<qint64>(*value, 1, 5)) : 1;
}

} // namespace

PrinterBuzzerSettings PrinterBuzzerSettings::copyWith(const Changes &changes) const
{
    PrinterBuzzerSettings copy = *this;
    copy.enabled = changes.enabled.value_or(enabled);
    copy.pinMode = changes.pinMode.value_or(pinMode);
    // The argument is always present here, so the helper's default does not apply; an unchanged
    // number is clamped again too.
    copy.pulseDurationMs = clampedMillis(changes.pulseDurationMs.value_or(pulseDurationMs));
    copy.repeatCount = clampedRepeats(changes.repeatCount.value_or(repeatCount));
    copy.pauseBetweenPulsesMs = clampedMillis(changes.pauseBetweenPulsesMs.value_or(pauseBetweenPulsesMs));
    return copy;
}

PrinterBuzzerSettings PrinterBuzzerSettings::fromMap(const std::optional<docdb::Map> &map)
{
    if (!map)
        return {};
    PrinterBuzzerSettings buzzer;
    buzzer.enabled = stored::boolean(*map, QStringLiteral("enabled")).value_or(false);
    buzzer.pinMode = PrinterBuzzerPinMode::fromStorageKey(stored::string(*map, QStringLiteral("pinMode")));
    buzzer.pulseDurationMs = clampedMillis(stored::integer(*map, QStringLiteral("pulseDurationMs")));
    buzzer.repeatCount = clampedRepeats(stored::integer(*map, QStringLiteral("repeatCount")));
    buzzer.pauseBetweenPulsesMs = clampedMillis(stored::integer(*map, QStringLiteral("pauseBetweenPulsesMs")));
    return buzzer;
}

docdb::Map PrinterBuzzerSettings::toMap() const
{
    return {
        {QStringLiteral("enabled"), enabled},
        {QStringLiteral("pinMode"), pinMode.storageKey()},
        {QStringLiteral("pulseDurationMs"), pulseDurationMs},
        {QStringLiteral("repeatCount"), repeatCount},
        {QStringLiteral("pauseBetweenPulsesMs"), pauseBetweenPulsesMs},
    };
}

} // namespace printing
