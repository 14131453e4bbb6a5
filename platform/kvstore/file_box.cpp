/*
 * Converts between QVariant and CBOR and runs an in-memory box on top of that CBOR. Content read
 * from disk goes through readFile, which decodes every value once as a check; the resulting map is
 * what a box holds in m_entries, and get and toMap decode from there on demand. The writing
 * methods change m_entries first, emit changed, then await persist, so listeners hear of a change
 * before it is on disk, and the awaited task tells whether the save worked.
 */
#include "file_box.h"

#include "box_file_writer.h"
#include "store_error.h"

#include <QCborArray>
#include <QCborValue>
#include <QCoroFuture>
#include <QFile>

#include <algorithm>
#include <limits>

namespace kvstore {

namespace {

// Thrown by encode, which does not know the key; encodeFor catches it and adds the key and the box
// name.
struct UnsupportedValue {
    // A type name, or the reason text when an unsigned integer is too large.
    QString typeName;
};

// Recurses into lists and maps, so one unsupported item deep inside rejects the whole value. Types
// are narrowed on the way: an int 5 reads back as a qint64, a float as a double, a QStringList as
// a QVariantList and a QVariantHash as a QVariantMap.
QCborValue encode(const QVariant &value)
{
    // An invalid QVariant is stored as null too, so it reads back as a nullptr variant, not as an
    // invalid one.
    if (!value.isValid() || value.metaType() == QMetaType::fromType<std::nullptr_t>())
        return QCborValue(nullptr);
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return QCborValue(value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return QCborValue(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // Integers are kept as qint64: 9223372036854775807 passes, while 9223372036854775808 would
        // not fit and throws.
        if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            throw UnsupportedValue{QStringLiteral("entier trop grand")};
        return QCborValue(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return QCborValue(value.toDouble());
    case QMetaType::QString:
        return QCborValue(value.toString());
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        QCborArray array;
        for (const QVariant &item : value.toList())
            array.append(encode(item));
        return array;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        QCborMap map;
        const QVariantMap source = value.toMap();
        for (auto it = source.cbegin(); it != source.cend(); ++it)
            map.insert(it.key(), encode(it.value()));
        return map;
    }
    default:
        throw UnsupportedValue{QString::fromLatin1(value.typeName())};
    }
}

// Carries no detail; readFile turns it into a StoreError naming the box and the file.
struct CorruptValue {};

// Accepts just the kinds encode produces. Others, such as byte strings or undefined, throw at
// whatever depth they occur.
QVariant decode(const QCborValue &value)
{
    switch (value.type()) {
    case QCborValue::Null:
        return QVariant::fromValue(nullptr);
    case QCborValue::False:
    case QCborValue::True:
        return value.toBool();
    case QCborValue::Integer:
        return value.toInteger();
    case QCborValue::Double:
        return value.toDouble();
    case QCborValue::String:
        return value.toString();
    case QCborValue::Array: {
        QVariantList list;
        for (const QCborValue &item : value.toArray())
            list.append(decode(item));
        return list;
    }
    case QCborValue::Map: {
        QVariantMap map;
        const QCborMap source = value.toMap();
        for (auto it = source.cbegin(); it != source.cend(); ++it) {
            if (!it.key().isString())
                throw CorruptValue{};
            map.insert(it.key().toString(), decode(it.value()));
        }
        return map;
    }
    default:
        throw CorruptValue{};
    }
}

} // namespace

FileBox::FileBox(QString name, QString filePath, QCborMap entries, std::shared_ptr<BoxFileWriter> writer)
    : m_name(std::move(name)), m_filePath(std::move(filePath)), m_entries(std::move(entries)),
      m_writer(std::move(writer))
{
}

// A missing file gives an empty map, so a new box needs no file before its first write. A file
// that exists but is not one complete map with string keys throws instead of counting as empty,
// which keeps a later write from replacing it.
QCborMap FileBox::readFile(const QString &name, const QString &filePath)
{
    QFile file(filePath);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw StoreError(QStringLiteral("Impossible de lire la boite \"%1\" (%2) : %3")
                             .arg(name, filePath, file.errorString()));
    const QByteArray bytes = file.readAll();
    const auto corrupt = [&](const QString &reason) {
        return StoreError(QStringLiteral("La boite \"%1\" est corrompue (%2) : %3").arg(name, filePath, reason));
    };
    QCborParserError parseError;
    const QCborValue root = QCborValue::fromCbor(bytes, &parseError);
    if (parseError.error != QCborError::NoError)
        throw corrupt(parseError.errorString());
    // The parser stops after the first complete value. With a 20-byte map followed by 3 more bytes
    // the offset is 20 and the size 23, so the file is refused.
    if (parseError.offset != bytes.size())
        throw corrupt(QStringLiteral("donnees en trop apres le contenu"));
    if (!root.isMap())
        throw corrupt(QStringLiteral("le contenu n'est pas une table de cles"));
    const QCborMap entries = root.toMap();
    // The decoded values are thrown away: this pass exists so that get and toMap do not meet a
    // CorruptValue later, when no file name is at hand.
    try {
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            if (!it.key().isString())
                throw CorruptValue{};
            decode(it.value());
        }
    } catch (const CorruptValue &) {
        throw corrupt(QStringLiteral("valeur d'un type inconnu"));
    }
    return entries;
}

bool FileBox::containsKey(const QString &key) const
{
    return m_entries.contains(key);
}

// The default stands in for an absent key only; a stored null comes back as a nullptr variant.
QVariant FileBox::get(const QString &key, const QVariant &defaultValue) const
{
    const auto it = m_entries.constFind(key);
    return it == m_entries.constEnd() ? defaultValue : decode(it.value());
}

QStringList FileBox::keys() const
{
    QStringList result;
    result.reserve(m_entries.size());
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        result.append(it.key().toString());
    // QCborMap does not order its keys alphabetically, so the sort gives callers a stable order.
    std::sort(result.begin(), result.end());
    return result;
}

QVariantMap FileBox::toMap() const
{
    // The map converts to a QCborValue, so the Map case of decode handles all entries in one call.
    return decode(m_entries).toMap();
}

// For a bad value nested inside a map or list, the message names the top-level key given here.
QCborValue FileBox::encodeFor(const QString &key, const QVariant &value) const
{
    try {
        return encode(value);
    } catch (const UnsupportedValue &unsupported) {
        throw StoreError(QStringLiteral("Valeur non prise en charge pour la cle \"%1\" de la boite \"%2\" : %3")
                             .arg(key, m_name, unsupported.typeName));
    }
}

QCoro::Task<void> FileBox::put(QString key, QVariant value)
{
    // Encoding comes before the insert, so a value that throws leaves the box as it was and emits
    // nothing.
    const QCborValue encoded = encodeFor(key, value);
    m_entries.insert(key, encoded);
    emit changed(key);
    co_await persist();
}

QCoro::Task<void> FileBox::putAll(QVariantMap entries)
{
    // Every value is checked before any is kept, so a bad one changes nothing.
    QList<std::pair<QString, QCborValue>> encoded;
    encoded.reserve(entries.size());
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        encoded.append({it.key(), encodeFor(it.key(), it.value())});
    for (const auto &[key, value] : encoded)
        m_entries.insert(key, value);
    // Signals wait until all entries are in memory, so a listener told of the first key already
    // reads the new values of the others.
    for (const auto &[key, value] : encoded)
        emit changed(key);
    co_await persist();
}

QCoro::Task<void> FileBox::remove(QString key)
{
    // An absent key emits nothing, but the file is still rewritten below.
    if (m_entries.contains(key)) {
        m_entries.remove(key);
        emit changed(key);
    }
    co_await persist();
}

QCoro::Task<void> FileBox::clear()
{
    // The keys are copied before the map is emptied, since the signals need them afterwards.
    const QStringList removed = keys();
    m_entries = QCborMap();
    for (const QString &key : removed)
        emit changed(key);
    co_await persist();
}

QCoro::Task<void> FileBox::persist()
{
    // Refusing here, before anything is queued, keeps a deleted box from creating its file again.
    if (m_closed)
        throw StoreError(QStringLiteral("La boite \"%1\" a ete supprimee : ecriture impossible.").arg(m_name));
    // The bytes are made before the suspension, so changes during the wait go out with their own
    // write. After a failure the change stays in memory, and the next write carries it because it
    // holds the whole map.
    QFuture<QString> pending = m_writer->write(m_filePath, QCborValue(m_entries).toCbor());
    const QString failure = co_await pending;
    if (!failure.isEmpty())
        throw StoreError(QStringLiteral("Impossible d'enregistrer la boite \"%1\" (%2) : %3")
                             .arg(m_name, m_filePath, failure));
}

} // namespace kvstore
