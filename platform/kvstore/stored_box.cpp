/*
 * Holds a box's entries in memory as CBOR and sends each change to a BoxSink. put, putAll and
 * remove go through write, which updates memory, emits changed and collects a BoxChange; clear
 * builds its own. Both end in persist, which decides between sending the touched keys and the
 * whole box. Memory is thus ahead of the sink until the awaited task completes, and stays so when
 * a save fails.
 */
#include "stored_box.h"

#include "box_value_codec.h"
#include "store_error.h"

#include <QCoroFuture>

#include <algorithm>

namespace kvstore {

StoredBox::StoredBox(QString name, const QCborMap &entries, std::shared_ptr<BoxSink> sink)
    : m_name(std::move(name)), m_sink(std::move(sink))
{
    m_entries.reserve(entries.size());
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        m_entries.insert(it.key().toString(), it.value());
}

QCborMap StoredBox::whole() const
{
    QCborMap entries;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        entries.insert(it.key(), it.value());
    return entries;
}

bool StoredBox::containsKey(const QString &key) const
{
    return m_entries.contains(key);
}

QVariant StoredBox::get(const QString &key, const QVariant &defaultValue) const
{
    const auto it = m_entries.constFind(key);
    return it == m_entries.constEnd() ? defaultValue : decodeBoxValue(*it);
}

// Decodes just the one field and not the whole entry. An absent key, an entry that is not a map
// and an absent field all give an invalid QVariant.
QVariant StoredBox::getField(const QString &key, const QString &field) const
{
    const auto it = m_entries.constFind(key);
    if (it == m_entries.constEnd() || !it->isMap())
        return QVariant();
    const QCborMap entry = it->toMap();
    const auto found = entry.constFind(field);
    return found == entry.constEnd() ? QVariant() : decodeBoxValue(found.value());
}

QStringList StoredBox::keys() const
{
    QStringList result;
    result.reserve(m_entries.size());
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        result.append(it.key());
    std::sort(result.begin(), result.end());
    return result;
}

// Avoids the copy and sort of keys(). It walks the live entries, so visit must not change the box.
void StoredBox::forEachKey(const std::function<void(const QString &)> &visit) const
{
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        visit(it.key());
}

QVariantMap StoredBox::toMap() const
{
    return decodeBoxValue(whole()).toMap();
}

QCborValue StoredBox::encodeFor(const QString &key, const QVariant &value) const
{
    try {
        return encodeBoxValue(value);
    } catch (const UnsupportedBoxValue &unsupported) {
        throw StoreError(QStringLiteral("Valeur non prise en charge pour la cle \"%1\" de la boite \"%2\" : %3")
                             .arg(key, m_name, unsupported.typeName));
    }
}

QCoro::Task<void> StoredBox::put(QString key, QVariant value)
{
    return write(QVariantMap{{key, value}}, {}, Persistence::durable);
}

QCoro::Task<void> StoredBox::putAll(QVariantMap entries)
{
    return write(std::move(entries), {}, Persistence::durable);
}

QCoro::Task<void> StoredBox::remove(QString key)
{
    return write({}, QStringList{key}, Persistence::durable);
}

// Puts win over removals: with a and b stored, puts {a: 1} and removals [a, b, c] remove b, skip
// the absent c and overwrite a.
QCoro::Task<void> StoredBox::write(QVariantMap puts, QStringList removals, Persistence persistence)
{
    // Every value is checked before any is kept, so a bad one changes nothing.
    BoxChange change{.boxName = m_name, .persistence = persistence};
    for (auto it = puts.cbegin(); it != puts.cend(); ++it)
        change.puts.insert(it.key(), encodeFor(it.key(), it.value()));
    QStringList touched;
    for (const QString &key : removals) {
        if (puts.contains(key) || !m_entries.contains(key))
            continue;
        m_entries.remove(key);
        change.removals.append(key);
        touched.append(key);
    }
    for (auto it = change.puts.cbegin(); it != change.puts.cend(); ++it) {
        m_entries.insert(it.key().toString(), it.value());
        touched.append(it.key().toString());
    }
    // Signals follow all the memory updates, so a listener sees the complete change. They use the
    // touched list and not m_entries, which a listener may alter.
    for (const QString &key : touched)
        emit changed(key);
    co_await persist(std::move(change));
}

QCoro::Task<void> StoredBox::clear()
{
    // Taken before the entries go, since the signals need the keys.
    const QStringList removed = keys();
    m_entries.clear();
    for (const QString &key : removed)
        emit changed(key);
    co_await persist(BoxChange{.boxName = m_name, .cleared = true});
}

QCoro::Task<void> StoredBox::persist(BoxChange change)
{
    // Throws before the sink is called, so a deleted box does not write its entries back.
    if (m_closed)
        throw StoreError(QStringLiteral("La boite \"%1\" a ete supprimee : ecriture impossible.").arg(m_name));
    // The exchange uses up the flag left by a failed save, so the full content is sent once and
    // later changes go back to touched keys, unless the sink always wants the whole box.
    change.writeWhole = std::exchange(m_writeWhole, false) || m_sink->writesWholeBox();
    if (change.writeWhole)
        change.whole = whole();
    QFuture<QString> pending = m_sink->save(std::move(change));
    const QString failure = co_await pending;
    if (failure.isEmpty())
        co_return;
    // The sink now lacks this change while memory has it. Sending only the next keys would leave
    // that gap, so the next save replaces everything.
    m_writeWhole = true;
    throw StoreError(QStringLiteral("Impossible d'enregistrer la boite \"%1\" : %2").arg(m_name, failure));
}

} // namespace kvstore
