/*
 * Joins the JSON noted for each field during decoding into the text of the whole document and that
 * of its plain fields, in one pass. A server timestamp gets its key only, and the position where
 * its value belongs is recorded. A missing piece gives nullopt, never a partial text.
 */
#include "stored_json.h"

#include "platform/docdb/postgres/cbor_value_json.h"

#include <algorithm>

namespace server::net {

namespace {

using docdb::JsonOut;

// The document put together from the JSON of its fields, known from the decoding.
std::optional<StoredJson> fromFields(const SentData &sent)
{
    StoredJson json;
    JsonOut data(sent.cbor.size() * 3 / 2 + 64);
    const auto nameOf = [&](const SentData::Field &field) {
        return QByteArrayView(sent.cbor.constData() + field.nameOffset, field.nameSize);
    };
    const bool wrapped = std::any_of(sent.fields.cbegin(), sent.fields.cend(),
                                     [&](const SentData::Field &field) { return nameOf(field).startsWith('$'); });
    // The tag opens an outer object, hence the second closing brace after the fields.
    if (wrapped)
        data.put(docdb::jsonMapTag);
    data.put('{');
    JsonOut fields(1024);
    fields.put('{');
    qsizetype stamp = 0;
    for (qsizetype i = 0; i < sent.fields.size(); ++i) {
        const SentData::Field &field = sent.fields[i];
        if (i > 0)
            data.put(',');
        // One cursor walks the stamps, so they must come in field order; a stamp nested inside a
        // field's value matches no value offset and is caught by the count after the loop.
        if (stamp < sent.stamps.size() && sent.stamps[stamp].offset == field.valueOffset) {
            docdb::putJsonString(data, nameOf(field));
            data.put(':');
            json.stamps.append({sent.stamps[stamp].field, data.size()});
            ++stamp;
            continue;
        }
        if (!field.member)
            return std::nullopt;
        data.put(*field.member);
        if (field.plain && !nameOf(field).startsWith('$')) {
            if (fields.size() > 1)
                fields.put(',');
            fields.put(*field.member);
        }
    }
    data.put('}');
    if (wrapped)
        data.put('}');
    fields.put('}');
    if (stamp != sent.stamps.size())
        return std::nullopt;
    json.data = data.take();
    json.fields = fields.take();
    return json;
}

} // namespace

std::optional<StoredJson> storedJson(const SentData &sent)
{
    if (sent.fields.size() != sent.fieldCount)
        return std::nullopt;
    return fromFields(sent);
}

} // namespace server::net
