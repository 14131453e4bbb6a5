#include "commit_frame.h"

#include "stored_json.h"

#include "platform/docdb/postgres/cbor_value_json.h"
#include "platform/docdb/value_rules.h"
#include "platform/docdb/wire/cbor_reader.h"
#include "platform/docdb/wire/wire_codec.h"

#include <QByteArrayView>
#include <QHash>

#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace server::net {

namespace {

namespace tags = docdb::wire::tags;
using docdb::wire::CborReader;
using Head = CborReader::Head;

// Field names and short texts repeat through a document and from one commit to the next (each
// line of an order names the same fields): each thread keeps those it decoded last, so that
// most are neither converted nor allocated again.
class SharedTexts {
public:
    QString text(QByteArrayView utf8)
    {
        if (utf8.size() > maxBytes || utf8.isEmpty())
            return QString::fromUtf8(utf8);
        std::size_t hash = 2166136261u;
        for (const char c : utf8)
            hash = (hash ^ quint8(c)) * 16777619u;
        Slot *unused = nullptr;
        for (std::size_t probe = 0; probe < probes; ++probe) {
            Slot &slot = m_slots[(hash + probe) % m_slots.size()];
            if (slot.size == utf8.size() && std::memcmp(slot.bytes, utf8.data(), std::size_t(utf8.size())) == 0)
                return slot.text;
            if (slot.size < 0 && !unused)
                unused = &slot;
        }
        // Not kept: in a free place near its own, else in place of the first there.
        Slot &slot = unused ? *unused : m_slots[hash % m_slots.size()];
        std::memcpy(slot.bytes, utf8.data(), std::size_t(utf8.size()));
        slot.size = utf8.size();
        slot.text = QString::fromUtf8(utf8);
        return slot.text;
    }

private:
    static constexpr qsizetype maxBytes = 24;
    static constexpr std::size_t probes = 4;
    struct Slot {
        char bytes[maxBytes];
        qsizetype size = -1; // -1: unused
        QString text;
    };
    std::array<Slot, 512> m_slots;
};

// The top-level fields of the documents set last, by path, in the order sent, with the bytes
// each came as (its name and value): an order change sends its document again but for a few
// fields, and the same bytes decode to the same field, so the others are taken from here instead
// of being decoded again. Shared by the workers; bounded.
class RecentSets {
public:
    struct Field {
        QByteArray cbor; // the name and the value
        qsizetype nameStart = 0; // of the name's text in `cbor`
        qsizetype nameSize = 0;
        qsizetype valueStart = 0;
        QString name;
        docdb::Value value;
        bool reusable = true; // as SentData takes it
        std::optional<QByteArray> member; // see SentData::Field
        bool plain = false;
    };
    using Fields = QList<std::shared_ptr<const Field>>;

    static RecentSets &shared()
    {
        static RecentSets sets;
        return sets;
    }

    Fields find(const QString &path)
    {
        const std::lock_guard lock(m_mutex);
        return m_sets.value(path).fields;
    }

    // `fields`: all those of the data sent, `dataBytes` long.
    void keep(const QString &path, Fields fields, qsizetype dataBytes)
    {
        // Each document and each field costs more than its bytes: a path, list entries, values,
        // and the JSON of each.
        qsizetype bytes = entryBytes + 4 * path.size() + fieldBytes * fields.size() + dataBytes;
        for (const auto &field : std::as_const(fields))
            bytes += field->member ? field->member->size() : 0;
        Sets dropped;
        Set replaced;
        const std::lock_guard lock(m_mutex);
        auto set = m_sets.find(path);
        if (set != m_sets.end()) {
            m_bytes -= set->bytes;
            // Released once the lock is given back.
            replaced = std::move(*set);
            m_sets.erase(set);
        }
        if (bytes > capacityBytes / 64)
            return;
        if (m_bytes + bytes > capacityBytes) {
            // Dropped whole, and released once the lock is given back.
            dropped.swap(m_sets);
            m_bytes = 0;
        }
        m_sets.insert(path, Set{std::move(fields), bytes});
        m_bytes += bytes;
    }

private:
    static constexpr qsizetype capacityBytes = 4 * 1024 * 1024;
    static constexpr qsizetype entryBytes = 128;
    static constexpr qsizetype fieldBytes = 256;
    struct Set {
        Fields fields;
        qsizetype bytes = 0;
    };
    using Sets = QHash<QString, Set>;

    std::mutex m_mutex;
    Sets m_sets;
    qsizetype m_bytes = 0;
};

// Each reader returns false when the item is outside the plain subset: the caller gives up.
class PlainReader {
public:
    explicit PlainReader(const QByteArray &frame) : m_walk(frame) {}

    // As wire::decodeWrite and one entry of wire::decodeReadVersions; `sent`: a set's data
    // when its bytes are reusable.
    bool write(docdb::Write &out, std::optional<SentData> &sent);
    bool precondition(docdb::ReadVersion &out);
    // As the codec's decoders of arrays of them.
    template <typename Read>
    bool list(Read read);

    bool head(Head &item)
    {
        if (!m_walk.head(item) || item.indefinite)
            return false;
        if (m_sent && !shortest(item))
            m_sent->reusable = false;
        return true;
    }
    bool atEnd() const { return m_walk.atEnd(); }

    bool text(QString &out)
    {
        Head item;
        return head(item) && item.major == CborReader::Text && textContent(item, out);
    }

    bool integer(qint64 &out)
    {
        Head item;
        return head(item) && integerContent(item, out);
    }

    // A key of a map: text, as the codec requires.
    bool name(QString &out) { return text(out); }

    // A field name: storable text (valid UTF-8 never decodes to a lone surrogate, so only
    // U+0000 is left to refuse, looked for in the bytes).
    bool fieldName(QString &out, QByteArrayView *bytesOut = nullptr)
    {
        Head item;
        if (!head(item) || item.major != CborReader::Text)
            return false;
        const uchar *bytes = m_walk.take(item.value);
        if (!bytes)
            return false;
        const QByteArrayView utf8(bytes, qsizetype(item.value));
        if (bytesOut)
            *bytesOut = utf8;
        if (utf8.contains('\0') || !utf8.isValidUtf8())
            return false;
        out = decodedText(utf8);
        return true;
    }



    // As wire::decodeMap(cbor, level).
    bool map(docdb::Map &out, int level)
    {
        Head item;
        return head(item) && item.major == CborReader::Map && mapContent(item, out, level);
    }

    bool mapContent(const Head &item, docdb::Map &out, int level)
    {
        if (level > docdb::valueRules::maxNesting)
            return false;
        const bool topLevel = m_sent && level == 0;
        if (topLevel) {
            m_sent->data.fieldCount = qsizetype(item.value);
            const auto expected = qsizetype(std::min<quint64>(item.value, 1024));
            m_sent->data.fields.reserve(expected);
            m_seen.reserve(expected);
        }
        // Built as the map underneath, each entry moved in at its place: names come in order.
        std::map<QString, docdb::Value> fields;
        for (quint64 i = 0; i < item.value; ++i) {
            QString key;
            docdb::Value value;
            if (topLevel) {
                if (!topLevelField(qsizetype(i), key, value))
                    return false;
            } else {
                if (!fieldName(key) || !this->value(value, level + 1))
                    return false;
            }
            // A name twice: which one the codec keeps is its own business.
            const std::size_t before = fields.size();
            const auto placed = fields.emplace_hint(fields.end(), std::move(key), std::move(value));
            if (fields.size() == before)
                return false;
            // The server writes a map's names in their order as text.
            if (m_sent && std::next(placed) != fields.end())
                m_sent->reusable = false;
        }
        out = docdb::Map(std::move(fields));
        return true;
    }

    // As wire::decodeValue(cbor, level).
    bool value(docdb::Value &out, int level)
    {
        Head item;
        if (!head(item))
            return false;
        switch (item.major) {
        case CborReader::Unsigned:
        case CborReader::Negative: {
            qint64 integer = 0;
            if (!integerContent(item, integer))
                return false;
            out = docdb::Value(integer);
            return true;
        }
        case CborReader::Bytes: {
            const uchar *bytes = m_walk.take(item.value);
            if (!bytes)
                return false;
            out = docdb::Value(QByteArray(reinterpret_cast<const char *>(bytes), qsizetype(item.value)));
            return true;
        }
        case CborReader::Text: {
            QString text;
            if (!textContent(item, text))
                return false;
            out = docdb::Value(text);
            return true;
        }
        case CborReader::Array: {
            docdb::Array items;
            if (!arrayContent(item, items, level))
                return false;
            out = docdb::Value(std::move(items));
            return true;
        }
        case CborReader::Map: {
            docdb::Map fields;
            if (!mapContent(item, fields, level))
                return false;
            out = docdb::Value(std::move(fields));
            return true;
        }
        case CborReader::Tag: return tagged(item.value, out, level);
        case CborReader::Simple: return simple(item, out);
        }
        return false;
    }

private:
    // A field of a set's data, its name and value: taken from the same document's last set when
    // its bytes are the same (looked for at the same place first), decoded otherwise; noted for
    // the next.
    bool topLevelField(qsizetype index, QString &key, docdb::Value &out)
    {
        const uchar *start = m_walk.position();
        const auto sameBytes = [&](const RecentSets::Field &field) {
            const QByteArray &bytes = field.cbor;
            // A whole item is never the start of another: the same bytes are the same items.
            return bytes.size() <= m_walk.remaining()
                && std::memcmp(start, bytes.constData(), std::size_t(bytes.size())) == 0;
        };
        // Nearby too, for a field added or removed before it; no further, as a document may
        // have many thousands.
        std::shared_ptr<const RecentSets::Field> known;
        if (index < m_recent.size() && sameBytes(*m_recent[index])) {
            known = m_recent[index];
        } else {
            const qsizetype last = std::min(m_recent.size(), index + nearbyFields + 1);
            for (qsizetype at = std::max<qsizetype>(0, index - nearbyFields); at < last && !known; ++at) {
                if (sameBytes(*m_recent[at]))
                    known = m_recent[at];
            }
        }
        if (known) {
            m_walk.take(quint64(known->cbor.size()));
            m_sent->reusable = m_sent->reusable && known->reusable;
        } else {
            const bool reusableBefore = m_sent->reusable;
            m_sent->reusable = true;
            auto field = std::make_shared<RecentSets::Field>();
            QByteArrayView name;
            if (!fieldName(field->name, &name))
                return false;
            field->nameStart = reinterpret_cast<const uchar *>(name.data()) - start;
            field->nameSize = name.size();
            const uchar *valueStart = m_walk.position();
            if (!value(field->value, 1))
                return false;
            field->cbor = QByteArray(reinterpret_cast<const char *>(start), m_walk.position() - start);
            field->valueStart = valueStart - start;
            field->reusable = m_sent->reusable;
            m_sent->reusable = reusableBefore && field->reusable;
            // Its stored JSON, for as long as the same bytes come again.
            if (field->reusable && field->value.type() != docdb::Value::Type::ServerTimestamp) {
                if (const auto json = docdb::cborValueJson(QByteArrayView(field->cbor).sliced(field->valueStart), field->plain))
                    field->member = docdb::jsonMember(name, *json);
            }
            known = std::move(field);
        }
        key = known->name;
        out = known->value;
        const qsizetype offset = start - m_sent->start;
        const qsizetype valueOffset = offset + known->valueStart;
        m_sent->data.fields.append(SentData::Field{offset + known->nameStart, known->nameSize, valueOffset,
                                                   known->member, known->plain});
        if (known->value.type() == docdb::Value::Type::ServerTimestamp)
            m_sent->data.stamps.append({key, valueOffset, known->cbor.size() - known->valueStart});
        m_seen.append(std::move(known));
        return true;
    }

    static constexpr qsizetype nearbyFields = 8;

    // A set's data being read, and whether its bytes are those the server would write.
    struct Capture {
        const uchar *start = nullptr;
        bool reusable = true;
        SentData data;
    };

    // Whether a head is in the shortest form, the only one the server writes.
    static bool shortest(const Head &item)
    {
        if (item.major == CborReader::Simple)
            return item.info < 24 || item.info == 27; // 27: a double, always its 8 bytes
        switch (item.info) {
        case 24: return item.value >= 24;
        case 25: return item.value > 0xff;
        case 26: return item.value > 0xffff;
        case 27: return item.value > 0xffffffff;
        }
        return true;
    }

    bool textContent(const Head &item, QString &out)
    {
        const uchar *bytes = m_walk.take(item.value);
        if (!bytes)
            return false;
        const QByteArrayView utf8(bytes, qsizetype(item.value));
        if (!utf8.isValidUtf8())
            return false;
        out = decodedText(utf8);
        return true;
    }

    QString decodedText(QByteArrayView utf8)
    {
        // The decoder drops a leading byte order mark, which the server then never writes.
        if (m_sent && utf8.startsWith("\xef\xbb\xbf"))
            m_sent->reusable = false;
        thread_local SharedTexts shared;
        return shared.text(utf8);
    }

    static bool integerContent(const Head &item, qint64 &out)
    {
        constexpr auto max = quint64(std::numeric_limits<qint64>::max());
        if ((item.major != CborReader::Unsigned && item.major != CborReader::Negative) || item.value > max)
            return false;
        out = item.major == CborReader::Unsigned ? qint64(item.value) : -1 - qint64(item.value);
        return true;
    }

    bool arrayContent(const Head &item, docdb::Array &out, int level)
    {
        if (level > docdb::valueRules::maxNesting)
            return false;
        out.reserve(qsizetype(std::min<quint64>(item.value, 1024)));
        for (quint64 i = 0; i < item.value; ++i) {
            docdb::Value value;
            if (!this->value(value, level + 1))
                return false;
            out.append(std::move(value));
        }
        return true;
    }

    static bool simple(const Head &item, docdb::Value &out)
    {
        switch (item.info) {
        case 20:
        case 21: out = docdb::Value(item.info == 21); return true;
        case 22: out = docdb::Value(); return true;
        // A double carries its 8 bytes in the head; halves and singles are left to the codec.
        case 27: out = docdb::Value(std::bit_cast<double>(item.value)); return true;
        }
        return false;
    }

    bool tagged(quint64 tag, docdb::Value &out, int level)
    {
        Head content;
        if (!head(content))
            return false;
        const bool null = content.major == CborReader::Simple && content.info == 22;
        // Markers are resolved when stored: only a top-level server timestamp keeps the rest reusable.
        if (m_sent && tag != tags::timestamp && !(tag == tags::serverTimestamp && level == 1))
            m_sent->reusable = false;
        if ((tag == tags::serverTimestamp || tag == tags::deleteField) && null) {
            out = tag == tags::serverTimestamp ? docdb::Value::serverTimestamp() : docdb::Value::deleteField();
            return true;
        }
        qint64 integer = 0;
        if (tag == tags::timestamp && integerContent(content, integer)) {
            out = docdb::Value(docdb::Timestamp{integer});
            return true;
        }
        if (tag == tags::increment && integerContent(content, integer)) {
            out = docdb::Value::increment(integer);
            return true;
        }
        if (tag == tags::increment && content.major == CborReader::Simple && content.info == 27) {
            out = docdb::Value::increment(std::bit_cast<double>(content.value));
            return true;
        }
        docdb::Array items;
        if (tag == tags::arrayUnion && content.major == CborReader::Array && arrayContent(content, items, level)) {
            out = docdb::Value::arrayUnion(std::move(items));
            return true;
        }
        return false;
    }

    CborReader m_walk;
    Capture *m_sent = nullptr;
    RecentSets::Fields m_recent; // of the document whose data is being read
    RecentSets::Fields m_seen; // of the data being read, in order
};

bool PlainReader::write(docdb::Write &out, std::optional<SentData> &sent)
{
    Head map;
    if (!head(map) || map.major != CborReader::Map)
        return false;
    std::optional<QString> kind;
    std::optional<QString> path;
    std::optional<docdb::Map> data;
    for (quint64 i = 0; i < map.value; ++i) {
        QString key;
        if (!name(key))
            return false;
        if (key == QLatin1String("kind") && !kind)
            kind.emplace();
        else if (key == QLatin1String("path") && !path)
            path.emplace();
        else if (key == QLatin1String("data") && !data)
            data.emplace();
        else
            return false;
        bool read = false;
        if (key == QLatin1String("kind")) {
            read = text(*kind);
        } else if (key == QLatin1String("path")) {
            read = text(*path);
        } else {
            Capture capture;
            capture.start = m_walk.position();
            m_sent = &capture;
            m_recent = path ? RecentSets::shared().find(*path) : RecentSets::Fields();
            m_seen.clear();
            read = this->map(*data, 0);
            m_sent = nullptr;
            m_recent.clear();
            if (read && path)
                RecentSets::shared().keep(*path, std::exchange(m_seen, {}), m_walk.position() - capture.start);
            if (read && capture.reusable) {
                capture.data.cbor = QByteArray(reinterpret_cast<const char *>(capture.start),
                                               m_walk.position() - capture.start);
                sent = std::move(capture.data);
            }
        }
        if (!read)
            return false;
    }
    if (!kind || !path)
        return false;
    const std::optional<docdb::Write::Kind> named = docdb::writeKindNamed(*kind);
    if (!named)
        return false;
    out.kind = *named;
    // A deletion carries no data; any other write carries it.
    if ((out.kind == docdb::Write::Kind::Delete) == data.has_value())
        return false;
    out.path = *path;
    out.data = data ? std::move(*data) : docdb::Map();
    // A merge or an update stores more than its data.
    if (out.kind != docdb::Write::Kind::Set)
        sent.reset();
    return true;
}

bool PlainReader::precondition(docdb::ReadVersion &out)
{
    Head map;
    if (!head(map) || map.major != CborReader::Map || map.value != 2)
        return false;
    bool seenPath = false;
    bool seenRevision = false;
    for (int i = 0; i < 2; ++i) {
        QString key;
        if (!name(key))
            return false;
        if (key == QLatin1String("path") && !seenPath) {
            seenPath = true;
            if (!text(out.path))
                return false;
        } else if (key == QLatin1String("rev") && !seenRevision) {
            seenRevision = true;
            if (!integer(out.revision))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

template <typename Read>
bool PlainReader::list(Read read)
{
    Head array;
    if (!head(array) || array.major != CborReader::Array)
        return false;
    for (quint64 i = 0; i < array.value; ++i) {
        if (!read())
            return false;
    }
    return true;
}

} // namespace

std::optional<CommitRequest> decodePlainCommitFrame(const QByteArray &frame, QList<std::optional<SentData>> *sentData)
{
    PlainReader in(frame);
    Head map;
    if (!in.head(map) || map.major != CborReader::Map)
        return std::nullopt;
    CommitRequest request;
    QList<std::optional<SentData>> sentWrites;
    const auto readWrite = [&] {
        docdb::Write write;
        std::optional<SentData> sent;
        if (!in.write(write, sent))
            return false;
        request.writes.append(std::move(write));
        sentWrites.append(std::move(sent));
        return true;
    };
    const auto readPrecondition = [&] {
        docdb::ReadVersion read;
        if (!in.precondition(read))
            return false;
        request.preconditions.append(std::move(read));
        return true;
    };
    enum Field : unsigned { Id = 1, Op = 2, CommitId = 4, Writes = 8, Preconditions = 16 };
    unsigned seen = 0;
    for (quint64 i = 0; i < map.value; ++i) {
        QString key;
        if (!in.name(key))
            return std::nullopt;
        const Field field = key == QLatin1String("id")   ? Id
            : key == QLatin1String("op")                 ? Op
            : key == QLatin1String("commitId")           ? CommitId
            : key == QLatin1String("writes")             ? Writes
            : key == QLatin1String("preconditions")      ? Preconditions
                                                         : Field(0);
        if (field == 0 || (seen & field))
            return std::nullopt;
        seen |= field;
        qint64 id = 0;
        QString op;
        bool read = false;
        switch (field) {
        case Id: read = in.integer(id) && id >= 0; break;
        case Op: read = in.text(op) && op == QLatin1String("commit"); break;
        case CommitId: read = in.text(request.commitId); break;
        case Writes: read = in.list(readWrite); break;
        case Preconditions: read = in.list(readPrecondition); break;
        }
        if (!read)
            return std::nullopt;
    }
    if ((seen & (Id | Op | CommitId | Writes)) != (Id | Op | CommitId | Writes) || !in.atEnd())
        return std::nullopt;
    if (sentData)
        *sentData = std::move(sentWrites);
    return request;
}

} // namespace server::net
