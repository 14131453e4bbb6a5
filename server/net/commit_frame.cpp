#include "commit_frame.h"

#include "cbor_walk.h"

#include "platform/docdb/value_rules.h"
#include "platform/docdb/wire/wire_codec.h"

#include <QByteArrayView>
#include <QSet>

#include <bit>
#include <limits>

namespace server::net {

namespace {

namespace tags = docdb::wire::tags;
using Head = CborWalk::Head;

// Each reader returns false when the item is outside the plain subset: the caller gives up.
class PlainReader {
public:
    explicit PlainReader(const QByteArray &frame) : m_walk(frame) {}

    // As wire::decodeWrite and one entry of wire::decodeReadVersions.
    bool write(docdb::Write &out);
    bool precondition(docdb::ReadVersion &out);
    // As the codec's decoders of arrays of them.
    template <typename Item, typename Read>
    bool list(QList<Item> &out, Read read);

    bool head(Head &item) { return m_walk.head(item) && !item.indefinite; }
    bool atEnd() const { return m_walk.atEnd(); }

    bool text(QString &out)
    {
        Head item;
        return head(item) && item.major == CborWalk::Text && textContent(item, out);
    }

    bool integer(qint64 &out)
    {
        Head item;
        return head(item) && integerContent(item, out);
    }

    // A key of a map: text, as the codec requires.
    bool name(QString &out) { return text(out); }

    // As wire::decodeMap(cbor, level).
    bool map(docdb::Map &out, int level)
    {
        Head item;
        return head(item) && item.major == CborWalk::Map && mapContent(item, out, level);
    }

    bool mapContent(const Head &item, docdb::Map &out, int level)
    {
        if (level > docdb::valueRules::maxNesting)
            return false;
        for (quint64 i = 0; i < item.value; ++i) {
            QString key;
            docdb::Value value;
            if (!name(key) || !docdb::valueRules::isStorableName(key) || !this->value(value, level + 1))
                return false;
            // A name twice: which one the codec keeps is its own business.
            const qsizetype before = out.size();
            out.insert(out.cend(), key, std::move(value));
            if (out.size() == before)
                return false;
        }
        return true;
    }

    // As wire::decodeValue(cbor, level).
    bool value(docdb::Value &out, int level)
    {
        Head item;
        if (!head(item))
            return false;
        switch (item.major) {
        case CborWalk::Unsigned:
        case CborWalk::Negative: {
            qint64 integer = 0;
            if (!integerContent(item, integer))
                return false;
            out = docdb::Value(integer);
            return true;
        }
        case CborWalk::Bytes: {
            const uchar *bytes = m_walk.take(item.value);
            if (!bytes)
                return false;
            out = docdb::Value(QByteArray(reinterpret_cast<const char *>(bytes), qsizetype(item.value)));
            return true;
        }
        case CborWalk::Text: {
            QString text;
            if (!textContent(item, text))
                return false;
            out = docdb::Value(text);
            return true;
        }
        case CborWalk::Array: {
            docdb::Array items;
            if (!arrayContent(item, items, level))
                return false;
            out = docdb::Value(std::move(items));
            return true;
        }
        case CborWalk::Map: {
            docdb::Map fields;
            if (!mapContent(item, fields, level))
                return false;
            out = docdb::Value(std::move(fields));
            return true;
        }
        case CborWalk::Tag: return tagged(item.value, out, level);
        case CborWalk::Simple: return simple(item, out);
        }
        return false;
    }

private:
    bool textContent(const Head &item, QString &out)
    {
        const uchar *bytes = m_walk.take(item.value);
        if (!bytes)
            return false;
        const QByteArrayView utf8(bytes, qsizetype(item.value));
        if (!utf8.isValidUtf8())
            return false;
        out = QString::fromUtf8(utf8);
        return true;
    }

    static bool integerContent(const Head &item, qint64 &out)
    {
        constexpr auto max = quint64(std::numeric_limits<qint64>::max());
        if ((item.major != CborWalk::Unsigned && item.major != CborWalk::Negative) || item.value > max)
            return false;
        out = item.major == CborWalk::Unsigned ? qint64(item.value) : -1 - qint64(item.value);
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
        const bool null = content.major == CborWalk::Simple && content.info == 22;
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
        if (tag == tags::increment && content.major == CborWalk::Simple && content.info == 27) {
            out = docdb::Value::increment(std::bit_cast<double>(content.value));
            return true;
        }
        docdb::Array items;
        if (tag == tags::arrayUnion && content.major == CborWalk::Array && arrayContent(content, items, level)) {
            out = docdb::Value::arrayUnion(std::move(items));
            return true;
        }
        return false;
    }

    CborWalk m_walk;
};

bool PlainReader::write(docdb::Write &out)
{
    Head map;
    if (!head(map) || map.major != CborWalk::Map)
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
        const bool read = key == QLatin1String("kind") ? text(*kind)
            : key == QLatin1String("path")             ? text(*path)
                                                       : this->map(*data, 0);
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
    return true;
}

bool PlainReader::precondition(docdb::ReadVersion &out)
{
    Head map;
    if (!head(map) || map.major != CborWalk::Map || map.value != 2)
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

template <typename Item, typename Read>
bool PlainReader::list(QList<Item> &out, Read read)
{
    Head array;
    if (!head(array) || array.major != CborWalk::Array)
        return false;
    for (quint64 i = 0; i < array.value; ++i) {
        Item item;
        if (!(this->*read)(item))
            return false;
        out.append(std::move(item));
    }
    return true;
}

} // namespace

std::optional<CommitRequest> decodePlainCommitFrame(const QByteArray &frame)
{
    PlainReader in(frame);
    Head map;
    if (!in.head(map) || map.major != CborWalk::Map)
        return std::nullopt;
    CommitRequest request;
    QSet<QString> seen;
    for (quint64 i = 0; i < map.value; ++i) {
        QString key;
        if (!in.name(key) || seen.contains(key))
            return std::nullopt;
        seen.insert(key);
        qint64 id = 0;
        QString op;
        bool read = false;
        if (key == QLatin1String("id"))
            read = in.integer(id) && id >= 0;
        else if (key == QLatin1String("op"))
            read = in.text(op) && op == QLatin1String("commit");
        else if (key == QLatin1String("commitId"))
            read = in.text(request.commitId);
        else if (key == QLatin1String("writes"))
            read = in.list(request.writes, &PlainReader::write);
        else if (key == QLatin1String("preconditions"))
            read = in.list(request.preconditions, &PlainReader::precondition);
        if (!read)
            return std::nullopt;
    }
    const bool complete = seen.contains(QStringLiteral("id")) && seen.contains(QStringLiteral("op"))
        && seen.contains(QStringLiteral("commitId")) && seen.contains(QStringLiteral("writes"));
    if (!complete || !in.atEnd())
        return std::nullopt;
    return request;
}

} // namespace server::net
