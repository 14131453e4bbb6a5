/*
 * Translates writes, queries, aggregates, read versions, errors and documents to and from CBOR,
 * with encodeValue and decodeValue at the bottom of the tree form. Encoders build QCborMap and
 * QCborArray trees that toFrame turns into bytes; on the way in, fromFrame parses the bytes and
 * the decoders pick the tree apart, throwing through malformed() at the first thing that does not
 * fit. Writes and read versions also have an append form that puts the bytes straight into a
 * buffer. Both forms must keep the same keys and shapes, because one set of decoders reads them.
 */
#include "wire_codec.h"

#include "malformed_frame.h"

#include "platform/docdb/value_rules.h"

#include <QCborArray>
#include <QCborStreamReader>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace docdb::wire {

namespace {

QCborValue tagged(quint64 tag, const QCborValue &content)
{
    return QCborValue(QCborTag(tag), content);
}

// An unknown kind refuses the write instead of falling back to some default, since the kind
// decides what happens to the document.
Write::Kind writeKindFrom(const QString &name)
{
    if (const std::optional<Write::Kind> kind = writeKindNamed(name))
        return *kind;
    malformed(QStringLiteral("unknown write kind"));
}

struct OperatorName {
    FilterOp op;
    QLatin1StringView name;
};
// Read in both directions, so a new FilterOp needs its row here: operatorName gives "==" for an
// operator it does not find, and operatorFrom refuses a name it does not find.
constexpr OperatorName operatorNames[] = {
    {FilterOp::Equal, QLatin1StringView("==")},          {FilterOp::NotEqual, QLatin1StringView("!=")},
    {FilterOp::Less, QLatin1StringView("<")},            {FilterOp::LessOrEqual, QLatin1StringView("<=")},
    {FilterOp::Greater, QLatin1StringView(">")},         {FilterOp::GreaterOrEqual, QLatin1StringView(">=")},
    {FilterOp::In, QLatin1StringView("in")},             {FilterOp::ArrayContains, QLatin1StringView("array-contains")},
};

QLatin1StringView operatorName(FilterOp op)
{
    for (const auto &entry : operatorNames) {
        if (entry.op == op)
            return entry.name;
    }
    return QLatin1StringView("==");
}

// The match is exact, including case. malformed() does not return, so no value is needed after the
// loop.
FilterOp operatorFrom(const QString &name)
{
    for (const auto &entry : operatorNames) {
        if (name == entry.name)
            return entry.op;
    }
    malformed(QStringLiteral("unknown filter operator"));
}

// `level` is the nesting of this array itself, and its elements are decoded one deeper. For an
// array directly in a document's fields, decodeMap at level 0 passes 1, and the elements get 2.
// The bound is checked before any element is visited, so the recursion stops there however deep
// the input goes on.
Array decodeArray(const QCborValue &cbor, int level)
{
    if (level > valueRules::maxNesting)
        valueRules::tooDeep();
    const QCborArray items = cbor.toArray();
    Array out;
    out.reserve(items.size());
    for (const auto &item : items)
        out.append(decodeValue(item, level + 1));
    return out;
}

// CBOR allows keys of any type, but a field name must be text, and text that storage can hold.
QString nameFrom(const QCborValue &key)
{
    if (!key.isString())
        malformed(QStringLiteral("a field name that is not text"));
    QString name = key.toString();
    if (!valueRules::isStorableName(name))
        throw CloudError::store(codes::invalidArgument, QStringLiteral("A field name cannot hold U+0000 or a lone surrogate."));
    return name;
}

// A missing key comes back as an undefined value. The require functions refuse it by their type
// check, and optional fields are recognised by isUndefined().
QCborValue field(const QCborMap &map, QLatin1StringView key)
{
    return map.value(QString(key));
}

} // namespace

QCborValue encodeValue(const Value &value)
{
    switch (value.type()) {
    case Value::Type::Null: return QCborValue(nullptr);
    case Value::Type::Bool: return QCborValue(value.toBool());
    case Value::Type::Integer: return QCborValue(value.toInteger());
    case Value::Type::Double: return QCborValue(value.toDouble());
    case Value::Type::Timestamp: return tagged(tags::timestamp, QCborValue(value.toTimestamp().micros));
    case Value::Type::String: return QCborValue(value.toString());
    case Value::Type::Bytes: return QCborValue(value.toBytes());
    case Value::Type::Array: {
        QCborArray items;
        for (const auto &item : *value.asArray())
            items.append(encodeValue(item));
        return items;
    }
    case Value::Type::Map: return encodeMap(*value.asMap());
    // A tag must have some content, so the sentinels without an operand carry a null, which
    // decodeValue does not look at.
    case Value::Type::ServerTimestamp: return tagged(tags::serverTimestamp, QCborValue(nullptr));
    case Value::Type::DeleteField: return tagged(tags::deleteField, QCborValue(nullptr));
    case Value::Type::ArrayUnion: {
        QCborArray items;
        for (const auto &item : value.asArrayUnion()->elements)
            items.append(encodeValue(item));
        return tagged(tags::arrayUnion, items);
    }
    case Value::Type::Increment: {
        const auto &by = value.asIncrement()->by;
        // The operand keeps its type: an increment by 1 travels as an integer and one by 1.0 as a
        // double, and decodeValue chooses the matching overload from that.
        if (const qint64 *integer = std::get_if<qint64>(&by))
            return tagged(tags::increment, QCborValue(*integer));
        return tagged(tags::increment, QCborValue(std::get<double>(by)));
    }
    }
    return QCborValue(nullptr);
}

// `level` goes unchanged to decodeArray and decodeMap, which check it and add one for their
// children. An undefined value ends in the default branch, so a filter without its "value" is
// refused here.
Value decodeValue(const QCborValue &cbor, int level)
{
    switch (cbor.type()) {
    case QCborValue::Null: return Value();
    case QCborValue::False: return Value(false);
    case QCborValue::True: return Value(true);
    case QCborValue::Integer: return Value(cbor.toInteger());
    case QCborValue::Double: return Value(cbor.toDouble());
    case QCborValue::String: return Value(cbor.toString());
    case QCborValue::ByteArray: return Value(cbor.toByteArray());
    case QCborValue::Array: return Value(decodeArray(cbor, level));
    case QCborValue::Map: return Value(decodeMap(cbor, level));
    case QCborValue::Tag: {
        const quint64 tag = quint64(cbor.tag());
        const QCborValue content = cbor.taggedValue();
        // Tag and content type are tested together: a timestamp tag around text matches none of
        // these branches and reaches malformed() below.
        if (tag == tags::timestamp && content.isInteger())
            return Value(Timestamp{content.toInteger()});
        if (tag == tags::serverTimestamp)
            return Value::serverTimestamp();
        if (tag == tags::deleteField)
            return Value::deleteField();
        if (tag == tags::increment && content.isInteger())
            return Value::increment(content.toInteger());
        if (tag == tags::increment && content.isDouble())
            return Value::increment(content.toDouble());
        // The elements of a union count towards the nesting like those of a plain array at the
        // same place.
        if (tag == tags::arrayUnion && content.isArray())
            return Value::arrayUnion(decodeArray(content, level));
        malformed(QStringLiteral("an unknown tagged value"));
    }
    default: malformed(QStringLiteral("a value of an unsupported type"));
    }
}

QCborMap encodeMap(const Map &map)
{
    QCborMap out;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        out.insert(it.key(), encodeValue(it.value()));
    return out;
}

// Besides nested maps, this takes the "data" of writes and documents at level 0. The type check
// comes first because toMap() would turn anything else into an empty map, and a missing "data"
// would pass for a document without fields.
Map decodeMap(const QCborValue &cbor, int level)
{
    if (!cbor.isMap())
        malformed(QStringLiteral("a map was expected"));
    if (level > valueRules::maxNesting)
        valueRules::tooDeep();
    const QCborMap fields = cbor.toMap();
    Map out;
    // Encoded maps come in key order: appending at the end costs no search.
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        out.insert(out.cend(), nameFrom(it.key()), decodeValue(it.value(), level + 1));
    return out;
}

namespace {

// The major type of a CBOR array.
constexpr quint8 arrayMajor = 4;

// The byte form of encodeWrites. Lengths are definite, so each head states its count before the
// content follows, and the count must equal what is then appended, or the reader takes the next
// bytes for something else. One set of a document with two fields gives an array head of 1, a map
// head of 3 (kind, path, data) and a map head of 2 for the fields. `appendField` is the one step
// in which the two overloads of appendWrites differ.
template <typename AppendField>
void appendWritesWith(QByteArray &out, const QList<Write> &writes, AppendField appendField)
{
    appendHead(out, arrayMajor, quint64(writes.size()));
    for (const auto &write : writes) {
        // Decides both the count in the map head and whether "data" follows; the two must agree.
        const bool withData = write.kind != Write::Kind::Delete;
        appendMapHead(out, withData ? 3 : 2);
        appendLatin1(out, QLatin1StringView("kind"));
        appendLatin1(out, QLatin1StringView(writeKindName(write.kind)));
        appendLatin1(out, QLatin1StringView("path"));
        appendText(out, write.path);
        if (withData) {
            appendLatin1(out, QLatin1StringView("data"));
            appendMapHead(out, quint64(write.data.size()));
            for (auto it = write.data.cbegin(); it != write.data.cend(); ++it) {
                appendText(out, it.key());
                appendField(out, it.value());
            }
        }
    }
}

// Only what is worth a lookup is remembered, and not too much of it.
constexpr qsizetype smallestRememberedBytes = 256;
// Both limits are included: an encoding of 256 or of 262144 bytes is remembered, one of 255 or of
// 262145 is not.
constexpr qsizetype largestRememberedBytes = 256 * 1024;

} // namespace

void appendWrites(QByteArray &out, const QList<Write> &writes)
{
    appendWritesWith(out, writes, [](QByteArray &bytes, const Value &value) { appendValue(bytes, value); });
}

// The memory is asked for a document's top-level fields as wholes. When one is not found,
// appendValue writes it with everything inside it, without asking again for the containers it
// holds.
void appendWrites(QByteArray &out, const QList<Write> &writes, RecentFieldBytes &recent)
{
    appendWritesWith(out, writes, [&recent](QByteArray &bytes, const Value &value) { recent.append(bytes, value); });
}

// Scalars have no shared container to be recognised by and go straight to appendValue. A container
// is looked up first; when it is not found, it is encoded into `out` as usual, and the new bytes
// are then copied from there, which saves encoding into a separate buffer.
void RecentFieldBytes::append(QByteArray &out, const Value &value)
{
    if (!SharedContainerFacts<QByteArray>::isContainer(value)) {
        appendValue(out, value);
        return;
    }
    // The bytes are copied out at once, before another remember() can change the store the pointer
    // leads into.
    if (const QByteArray *bytes = m_bytes.find(value)) {
        out.append(*bytes);
        return;
    }
    // `out` already holds the frame so far, so the value's own bytes are what was added behind
    // this mark. With 1000 bytes before and 1300 after, the size is 300 and the slice starts at
    // 1000.
    const qsizetype begin = out.size();
    appendValue(out, value);
    const qsizetype size = out.size() - begin;
    if (size >= smallestRememberedBytes && size <= largestRememberedBytes)
        m_bytes.remember(value, out.sliced(begin, size));
}

// The byte form of encodeReadVersions, read back by decodeReadVersions. The 2 in the map head
// stands for the "path" and "rev" pairs and must change with them.
void appendReadVersions(QByteArray &out, const QList<ReadVersion> &reads)
{
    appendHead(out, arrayMajor, quint64(reads.size()));
    for (const auto &read : reads) {
        appendMapHead(out, 2);
        appendLatin1(out, QLatin1StringView("path"));
        appendText(out, read.path);
        appendLatin1(out, QLatin1StringView("rev"));
        appendInteger(out, read.revision);
    }
}

// A delete goes without "data", as in appendWritesWith. decodeWrite leaves the data of such a
// write empty.
QCborMap encodeWrite(const Write &write)
{
    QCborMap out;
    out.insert(QStringLiteral("kind"), QString::fromLatin1(writeKindName(write.kind)));
    out.insert(QStringLiteral("path"), write.path);
    if (write.kind != Write::Kind::Delete)
        out.insert(QStringLiteral("data"), encodeMap(write.data));
    return out;
}

// The kind is read first because it decides whether "data" is required. For anything but a delete,
// a missing "data" is undefined and decodeMap refuses it; on a delete, a "data" that was sent is
// not looked at.
Write decodeWrite(const QCborValue &cbor)
{
    if (!cbor.isMap())
        malformed(QStringLiteral("a write must be a map"));
    const QCborMap map = cbor.toMap();
    Write write;
    write.kind = writeKindFrom(requireText(map, QLatin1StringView("kind")));
    write.path = requireText(map, QLatin1StringView("path"));
    if (write.kind != Write::Kind::Delete)
        write.data = decodeMap(field(map, QLatin1StringView("data")), 0);
    return write;
}

QCborArray encodeWrites(const QList<Write> &writes)
{
    QCborArray out;
    for (const auto &write : writes)
        out.append(encodeWrite(write));
    return out;
}

// One malformed write throws and the whole list is dropped, so no caller gets part of a commit.
QList<Write> decodeWrites(const QCborValue &cbor)
{
    if (!cbor.isArray())
        malformed(QStringLiteral("writes must be an array"));
    QList<Write> out;
    for (const auto &item : cbor.toArray())
        out.append(decodeWrite(item));
    return out;
}

// "filters" and "orderBy" are written even when empty. Their order is kept, which matters for
// "orderBy", where the first entry sorts before the second.
QCborMap encodeQuery(const Query &query)
{
    QCborMap out;
    out.insert(QStringLiteral("collection"), query.collectionPath);
    QCborArray filters;
    for (const auto &filter : query.filters) {
        QCborMap f;
        f.insert(QStringLiteral("field"), filter.field);
        f.insert(QStringLiteral("op"), QString(operatorName(filter.op)));
        f.insert(QStringLiteral("value"), encodeValue(filter.value));
        filters.append(f);
    }
    out.insert(QStringLiteral("filters"), filters);
    QCborArray order;
    for (const auto &by : query.orderBy) {
        QCborMap o;
        o.insert(QStringLiteral("field"), by.field);
        o.insert(QStringLiteral("desc"), by.descending);
        order.append(o);
    }
    out.insert(QStringLiteral("orderBy"), order);
    // No limit is expressed by leaving the key out, and decodeQuery then leaves the limit unset.
    if (query.limit)
        out.insert(QStringLiteral("limit"), qint64(*query.limit));
    return out;
}

QCborMap encodeAggregateRequest(const Query &query, const QList<AggregateSum> &sums)
{
    QCborArray encoded;
    for (const AggregateSum &sum : sums) {
        // The short form has room for one text, which decodeAggregateRequest uses as both name and
        // field. So a sum of "total" named "total" goes as plain text, while the same sum named
        // "paid", or one with filters, needs the map.
        if (sum.where.isEmpty() && sum.name == sum.field) {
            encoded.append(sum.field);
            continue;
        }
        // The filters are encoded by wrapping them in a query on the same collection and taking
        // its "filters" out again, so they have exactly the form they have in a query.
        encoded.append(QCborMap{{QStringLiteral("name"), sum.name},
                                {QStringLiteral("field"), sum.field},
                                {QStringLiteral("where"), encodeQuery(Query{query.collectionPath, sum.where})
                                                              .value(QStringLiteral("filters"))}});
    }
    return QCborMap{{QStringLiteral("query"), encodeQuery(query)}, {QStringLiteral("sums"), encoded}};
}

// The query is decoded first, since the sums borrow its collection path. A request without "sums"
// is accepted and asks for none; toArray() of the undefined value is empty.
AggregateRequest decodeAggregateRequest(const QCborMap &arguments)
{
    AggregateRequest request;
    request.query = decodeQuery(arguments.value(QStringLiteral("query")));
    const QCborValue sums = arguments.value(QStringLiteral("sums"));
    if (!sums.isArray() && !sums.isUndefined())
        malformed(QStringLiteral("sums must be an array"));
    for (const QCborValue &sum : sums.toArray()) {
        if (sum.isString()) {
            request.sums.append(AggregateSum{sum.toString(), sum.toString()});
            continue;
        }
        if (!sum.isMap())
            malformed(QStringLiteral("a sum that is neither a field nor a map"));
        const QCborMap map = sum.toMap();
        // The reverse of the wrapping in encodeAggregateRequest: decodeQuery checks the filters of
        // a sum as it does those of a query, and the collection is there because decodeQuery
        // requires one. Without a "where" the filter list comes out empty, which means a sum over
        // the whole answer.
        const QCborMap part{{QStringLiteral("collection"), request.query.collectionPath},
                            {QStringLiteral("filters"), field(map, QLatin1StringView("where"))}};
        request.sums.append(AggregateSum{requireText(map, QLatin1StringView("name")),
                                         requireText(map, QLatin1StringView("field")), decodeQuery(part).filters});
    }
    // Runs on the finished list, so sums from the short and the long form are checked alike.
    checkSums(request.query.collectionPath, request.sums);
    return request;
}

QCborMap encodeAggregate(const AggregateAnswer &answer)
{
    QCborMap sums;
    for (auto it = answer.sums.constBegin(); it != answer.sums.constEnd(); ++it)
        sums.insert(it.key(), it.value());
    return QCborMap{{QStringLiteral("count"), answer.count}, {QStringLiteral("sums"), sums}};
}

// Goes by the sums that were asked for, not by those that came: each must be present under its
// name, and extra ones are ignored. If "sums" is missing, the lookup map is empty, so the first
// sum asked for is refused.
AggregateAnswer decodeAggregate(const QCborValue &cbor, const QList<AggregateSum> &asked)
{
    if (!cbor.isMap())
        malformed(QStringLiteral("an aggregate answer must be a map"));
    const QCborMap map = cbor.toMap();
    AggregateAnswer answer;
    answer.count = requireInteger(map, QLatin1StringView("count"));
    const QCborMap sums = map.value(QStringLiteral("sums")).toMap();
    for (const AggregateSum &each : asked) {
        const QCborValue sum = sums.value(each.name);
        if (!sum.isDouble() && !sum.isInteger())
            malformed(QStringLiteral("an aggregate answer without its sum"));
        answer.sums.insert(each.name, sum.toDouble());
    }
    return answer;
}

// Only "collection" must be there. Missing "filters" or "orderBy" read as empty lists, which
// decodeAggregateRequest relies on for a sum without "where".
Query decodeQuery(const QCborValue &cbor)
{
    if (!cbor.isMap())
        malformed(QStringLiteral("a query must be a map"));
    const QCborMap map = cbor.toMap();
    Query query;
    query.collectionPath = requireText(map, QLatin1StringView("collection"));
    for (const auto &item : field(map, QLatin1StringView("filters")).toArray()) {
        if (!item.isMap())
            malformed(QStringLiteral("a filter must be a map"));
        const QCborMap f = item.toMap();
        // A filter value sits at the first level of a document's fields.
        query.filters.append({requireText(f, QLatin1StringView("field")), operatorFrom(requireText(f, QLatin1StringView("op"))),
                              decodeValue(field(f, QLatin1StringView("value")), 1)});
    }
    for (const auto &item : field(map, QLatin1StringView("orderBy")).toArray()) {
        if (!item.isMap())
            malformed(QStringLiteral("an order must be a map"));
        const QCborMap o = item.toMap();
        // A missing "desc" reads as false, that is, ascending.
        query.orderBy.append({requireText(o, QLatin1StringView("field")), field(o, QLatin1StringView("desc")).toBool()});
    }
    const QCborValue limit = field(map, QLatin1StringView("limit"));
    if (!limit.isUndefined()) {
        // The range is checked on the 64-bit number before it is narrowed to int: 2147483648 is
        // refused here, where the cast alone would change its value.
        if (!limit.isInteger() || limit.toInteger() < 0 || limit.toInteger() > std::numeric_limits<int>::max())
            malformed(QStringLiteral("a query limit must be a positive integer"));
        query.limit = int(limit.toInteger());
    }
    return query;
}

// Keep the keys in step with appendReadVersions.
QCborArray encodeReadVersions(const QList<ReadVersion> &reads)
{
    QCborArray out;
    for (const auto &read : reads) {
        QCborMap r;
        r.insert(QStringLiteral("path"), read.path);
        r.insert(QStringLiteral("rev"), read.revision);
        out.append(r);
    }
    return out;
}

// A missing list means no preconditions and gives an empty result. A null is not the same as
// missing and is refused.
QList<ReadVersion> decodeReadVersions(const QCborValue &cbor)
{
    if (cbor.isUndefined())
        return {};
    if (!cbor.isArray())
        malformed(QStringLiteral("preconditions must be an array"));
    QList<ReadVersion> out;
    for (const auto &item : cbor.toArray()) {
        if (!item.isMap())
            malformed(QStringLiteral("a precondition must be a map"));
        const QCborMap r = item.toMap();
        out.append({requireText(r, QLatin1StringView("path")), requireInteger(r, QLatin1StringView("rev"))});
    }
    return out;
}

QCborMap encodeError(const CloudError &error)
{
    QCborMap out;
    out.insert(QStringLiteral("tag"), error.tag());
    out.insert(QStringLiteral("code"), error.code());
    out.insert(QStringLiteral("message"), error.message());
    return out;
}

// Builds an error from whatever arrived and does not throw one for a bad shape: anything but a map
// reads as an empty map, which has no code and so becomes an internal error. The caller gets an
// error to report in either case.
CloudError decodeError(const QCborValue &cbor)
{
    const QCborMap map = cbor.toMap();
    const QString code = map.value(QStringLiteral("code")).toString();
    if (code.isEmpty())
        return CloudError::store(codes::internal, QStringLiteral("The server answered with an error without a code."));
    const QString tag = map.value(QStringLiteral("tag")).toString();
    // Without a tag, the one that CloudError::store gives to this code is borrowed from a
    // temporary error with an empty message.
    return CloudError(tag.isEmpty() ? CloudError::store(code, {}).tag() : tag, code,
                      map.value(QStringLiteral("message")).toString());
}

// `data` being set is what counts, not whether it has fields: an existing document without fields
// is sent with an empty "data" map, and a document that does not exist is sent without the key.
QCborMap encodeDocument(const WireDocument &document)
{
    QCborMap out;
    out.insert(QStringLiteral("path"), document.path);
    out.insert(QStringLiteral("rev"), document.revision);
    if (document.data)
        out.insert(QStringLiteral("data"), encodeMap(*document.data));
    return out;
}

WireDocument decodeDocument(const QCborValue &cbor)
{
    if (!cbor.isMap())
        malformed(QStringLiteral("a document must be a map"));
    const QCborMap map = cbor.toMap();
    WireDocument document;
    document.path = requireText(map, QLatin1StringView("path"));
    document.revision = requireInteger(map, QLatin1StringView("rev"));
    const QCborValue data = field(map, QLatin1StringView("data"));
    // Null counts as absent too. An empty map does not: it gives an existing document with no
    // fields. Any other type is refused by decodeMap.
    if (!data.isUndefined() && !data.isNull())
        document.data = decodeMap(data, 0);
    return document;
}

QCborArray encodeDocuments(const QList<WireDocument> &documents)
{
    QCborArray out;
    for (const auto &document : documents)
        out.append(encodeDocument(document));
    return out;
}

// Results keep the order of the array, and one malformed document refuses the whole list.
QList<WireDocument> decodeDocuments(const QCborValue &cbor)
{
    if (!cbor.isArray())
        malformed(QStringLiteral("documents must be an array"));
    QList<WireDocument> out;
    const QCborArray items = cbor.toArray();
    out.reserve(items.size());
    for (const auto &item : items)
        out.append(decodeDocument(item));
    return out;
}

QByteArray toFrame(const QCborMap &frame)
{
    // Encoded without transformations: a double such as 3.0 stays a double and is not shortened to
    // an integer, which keeps the two types apart for decodeValue.
    return frame.toCborValue().toCbor();
}

QCborMap fromFrame(const QByteArray &bytes)
{
    QCborParserError error;
    const QCborValue value = QCborValue::fromCbor(bytes, &error);
    // The parser's error is checked before the value, because bytes that break off may still have
    // produced a partial map.
    if (error.error != QCborError::NoError)
        malformed(QStringLiteral("not CBOR (%1)").arg(error.errorString()));
    if (!value.isMap())
        malformed(QStringLiteral("a frame must be a map"));
    return value.toMap();
}

// A missing field and one of the wrong type fail the same check and give the same message, for
// example: Malformed frame: "path" must be text. Empty text passes.
QString requireText(const QCborMap &map, QLatin1StringView key)
{
    const QCborValue value = field(map, key);
    if (!value.isString())
        malformed(QStringLiteral("\"%1\" must be text").arg(key));
    return value.toString();
}

// The type is tested, not the number: a double 3.0 is refused. So is an integer outside the signed
// 64-bit range, which Qt holds as a double.
qint64 requireInteger(const QCborMap &map, QLatin1StringView key)
{
    const QCborValue value = field(map, key);
    if (!value.isInteger())
        malformed(QStringLiteral("\"%1\" must be an integer").arg(key));
    return value.toInteger();
}

// An empty map passes; callers that need certain keys have to ask for them.
QCborMap requireMap(const QCborMap &map, QLatin1StringView key)
{
    const QCborValue value = field(map, key);
    if (!value.isMap())
        malformed(QStringLiteral("\"%1\" must be a map").arg(key));
    return value.toMap();
}

// The elements are not checked here, and an empty array passes.
QCborArray requireArray(const QCborMap &map, QLatin1StringView key)
{
    const QCborValue value = field(map, key);
    if (!value.isArray())
        malformed(QStringLiteral("\"%1\" must be an array").arg(key));
    return value.toArray();
}

} // namespace docdb::wire
