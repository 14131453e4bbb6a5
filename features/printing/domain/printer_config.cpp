/*
 * Reads and writes one role's printer configuration, copies it with changes and tells whether it
 * holds enough to connect. Reading first finds the buzzer map in one of two places and leaves its
 * parsing to PrinterBuzzerSettings, while the other fields are taken key by key with a fallback.
 * Writing uses only the newer place for the buzzer, so loading and saving an older document moves
 * it to that layout.
 */
#include "printer_config.h"

#include "features/printing/domain/printer_stored_fields.h"

#include "core/format/iso_date_time.h"
#include "features/orders/domain/stored_fields.h"

namespace printing {

namespace {

// A blank text reads as none; any other text is kept exactly, blanks included.
std::optional<QString> optionalDetail(const docdb::Map &map, const QString &key)
{
    auto text = stored::string(map, key);
    if (text && text->trimmed().isEmpty())
        return std::nullopt;
    return text;
}

// An updatedAt that is not text counts as absent and does not make the whole configuration fail.
std::optional<QDateTime> updatedAtOf(const docdb::Map &map)
{
    const auto *value = orders::stored::find(map, QStringLiteral("updatedAt"));
    if (!value || !value->isString())
        return std::nullopt;
    return core::parseIsoDateTime(value->toString());
}

std::optional<docdb::Map> buzzerMapOf(const docdb::Map &map)
{
    const auto *peripherals = orders::stored::find(map, QStringLiteral("attachedPeripherals"));
    // An empty map stands in for missing or wrongly typed peripherals, so the next lookup finds
    // nothing and the older place gets its turn. It is a named local because the lookup returns a
    // pointer that is used further down.
    const docdb::Map attached = peripherals && peripherals->isMap() ? peripherals->toMap() : docdb::Map{};
    const auto *buzzer = orders::stored::find(attached, QStringLiteral("buzzer"));
    // When both places hold a buzzer map, this one wins.
    if (buzzer && buzzer->isMap())
        return buzzer->toMap();
    // Older documents keep the buzzer directly on the role.
    const auto *legacy = orders::stored::find(map, QStringLiteral("buzzer"));
    if (legacy && legacy->isMap())
        return legacy->toMap();
    return std::nullopt;
}

} // namespace

bool PrinterConfig::hasConnectionDetails() const
{
    // An embedded printer is not reached over the network, so its address and port do not count.
    if (connectionType == PrinterConnectionType::embedded)
        return true;
    return !ip.trimmed().isEmpty() && port > 0;
}

PrinterConfig PrinterConfig::copyWith(const QDateTime &newUpdatedAt, const Changes &changes) const
{
    PrinterConfig copy = *this;
    copy.updatedAt = newUpdatedAt;
    copy.enabled = changes.enabled.value_or(enabled);
    // An absent change keeps the old detail, so nullopt cannot clear one. An empty text does
    // replace it, and after toMap and fromMap it reads as absent, because optionalDetail drops
    // blanks. The same holds for the four details below.
    if (changes.detectedModel)
        copy.detectedModel = changes.detectedModel;
    if (changes.detectedSerial)
        copy.detectedSerial = changes.detectedSerial;
    if (changes.detectedVersion)
        copy.detectedVersion = changes.detectedVersion;
    if (changes.hostDeviceId)
        copy.hostDeviceId = changes.hostDeviceId;
    if (changes.hostDeviceName)
        copy.hostDeviceName = changes.hostDeviceName;
    copy.answersStatusRequests = changes.answersStatusRequests.value_or(answersStatusRequests);
    return copy;
}

// With no changes given, only the time moves.
PrinterConfig PrinterConfig::copyWith(const QDateTime &newUpdatedAt) const
{
    return copyWith(newUpdatedAt, Changes{});
}

PrinterConfig PrinterConfig::fromMap(const std::optional<docdb::Map> &map)
{
    if (!map)
        return {};
    PrinterConfig config;
    config.updatedAt = updatedAtOf(*map);
    config.buzzer = PrinterBuzzerSettings::fromMap(buzzerMapOf(*map));
    config.name = stored::string(*map, QStringLiteral("name")).value_or(QString());
    config.ip = stored::string(*map, QStringLiteral("ip")).value_or(QString());
    // The same port as the struct's default, so an empty map and no map at all give equal
    // configurations.
    config.port = int(stored::integer(*map, QStringLiteral("port")).value_or(9100));
    config.connectionType = PrinterConnectionType::fromStorageKey(stored::string(*map, QStringLiteral("connectionType")));
    config.paperWidth = PrinterPaperWidth::fromStorageKey(stored::string(*map, QStringLiteral("paperWidth")));
    config.detectedModel = optionalDetail(*map, QStringLiteral("detectedModel"));
    config.detectedSerial = optionalDetail(*map, QStringLiteral("detectedSerial"));
    config.detectedVersion = optionalDetail(*map, QStringLiteral("detectedVersion"));
    config.hostDeviceId = optionalDetail(*map, QStringLiteral("hostDeviceId"));
    config.hostDeviceName = optionalDetail(*map, QStringLiteral("hostDeviceName"));
    // A stored entry without this flag is disabled, and isConfigured then stays false even with a
    // complete address.
    config.enabled = stored::boolean(*map, QStringLiteral("enabled")).value_or(false);
    config.answersStatusRequests = stored::boolean(*map, QStringLiteral("answersStatusRequests")).value_or(false);
    return config;
}

docdb::Map PrinterConfig::toMap() const
{
    // An absent detail still gets its key, with a default Value, so the set of keys is the same
    // for every configuration.
    const auto optionalText = [](const std::optional<QString> &text) {
        return text ? docdb::Value(*text) : docdb::Value();
    };
    // The update time is turned into local time before it is written, whatever zone it carries:
    // 17:30 UTC is stored as 19:30 where the offset is two hours.
    return {
        {QStringLiteral("name"), name},
        {QStringLiteral("ip"), ip},
        {QStringLiteral("port"), port},
        {QStringLiteral("connectionType"), connectionType.storageKey()},
        {QStringLiteral("paperWidth"), paperWidth.storageKey()},
        {QStringLiteral("attachedPeripherals"), docdb::Map{{QStringLiteral("buzzer"), buzzer.toMap()}}},
        {QStringLiteral("detectedModel"), optionalText(detectedModel)},
        {QStringLiteral("detectedSerial"), optionalText(detectedSerial)},
        {QStringLiteral("detectedVersion"), optionalText(detectedVersion)},
        {QStringLiteral("hostDeviceId"), optionalText(hostDeviceId)},
        {QStringLiteral("hostDeviceName"), optionalText(hostDeviceName)},
        {QStringLiteral("enabled"), enabled},
        {QStringLiteral("answersStatusRequests"), answersStatusRequests},
        {QStringLiteral("updatedAt"),
         updatedAt ? docdb::Value(core::toLocalIsoText(updatedAt->toLocalTime())) : docdb::Value()},
    };
}

} // namespace printing
