/*
 * Keeps the print queue in a key-value box, where entries, held jobs and dated markers share one
 * key space and are told apart by key prefix. An index in memory knows which entries still wait,
 * which jobs are held and how old the oldest sent entry and marker may be; it is saved in the box
 * with each write, so that the next opening need not read every entry. Decoded values and the
 * lookups by order line and by table are built when first asked for and dropped key by key on
 * changes. A write updates the index first, then the box, whose change signal clears the cached
 * values. Without an open box, lookups answer empty and writes do nothing.
 */
#include "printer_job_queue_box.h"

#include "features/printing/domain/box_value.h"

#include <algorithm>
#include <limits>

namespace printing {

namespace {

// Stands for an unreadable date in a decoded entry: it reads as now each time.
constexpr Instant kUndated{std::numeric_limits<qint64>::min()};
// The oldest time of nothing: no sent entry, or no marker, at all.
constexpr qint64 kNothingKept = std::numeric_limits<qint64>::max();
// Goes with the layout of indexRecord(): a stored index carrying another number is not adopted,
// and the box is read again.
constexpr qint64 kIndexFormat = 1;

std::optional<qint64> readInteger(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return value.toLongLong();
    default:
        return std::nullopt;
    }
}

// An unknown bound is stored as null, which readInteger() turns back into nullopt, so it is still
// unknown after a restart.
QVariant integerOrNull(const std::optional<qint64> &value)
{
    return value ? QVariant::fromValue<qlonglong>(*value) : QVariant::fromValue(nullptr);
}

// A date as the box keeps it: a local ISO text, or a value of the store's.
std::optional<Instant> readStoredInstant(const QVariant &value)
{
    return value.typeId() == QMetaType::QString ? parseIsoInstant(value.toString()) : readInstant(fromBoxValue(value));
}

} // namespace

PrinterJobQueueBox::PrinterJobQueueBox(std::shared_ptr<const core::Clock> clock) : m_clock(std::move(clock)) {}

PrinterJobQueueBox::~PrinterJobQueueBox()
{
    // The connection's context is the box, not this object. A box still held elsewhere, by a
    // running write for instance, would otherwise call into a destroyed queue.
    QObject::disconnect(m_changes);
}

Instant PrinterJobQueueBox::now() const
{
    return Instant{m_clock->nowMicros()};
}

void PrinterJobQueueBox::open(std::shared_ptr<kvstore::Box> box)
{
    close();
    m_box = std::move(box);
    m_changes = QObject::connect(m_box.get(), &kvstore::Box::changed, m_box.get(),
                                 [this](const QString &key) { keyChanged(key); });
    indexWhole();
}

void PrinterJobQueueBox::keyChanged(const QString &key)
{
    // A write of its own was indexed before it was made.
    if (!m_writing && key != indexKey) {
        // Taken out first and put back below only if the entry still waits, which covers a removed
        // key and one that has just been sent.
        m_unsentKeys.remove(key);
        if (isHeldKey(key)) {
            if (m_box->get(key).typeId() == QMetaType::QVariantMap)
                m_heldIds.insert(key.mid(heldPrefix.size()));
            else
                m_heldIds.remove(key.mid(heldPrefix.size()));
        } else if (isEntryKey(key) && m_box->containsKey(key) && waitingInBox(key) == true) {
            m_unsentKeys.insert(key);
        }
        // Written past this index: the keys are counted again, the dates read at the next look.
        m_oldestSent.reset();
        m_oldestMarker.reset();
        // The signal does not tell a new key from a replaced one, so the count cannot simply be
        // adjusted. Held ids were settled above and are not searched again.
        countKeys(false);
    }
    // Runs for the queue's own writes as well, and after the unsent keys are up to date:
    // re-indexing the order lines asks isSentEntry(), which relies on them.
    forgetCached(key);
}

// Count and digest together identify the set of keys. The digest is a sum that wraps around, so
// the order of the walk does not matter and a removed key can be subtracted again. The index's own
// key is left out, here as in noteWritten(), or saving the first index would make it disagree with
// itself. With `findHeld`, ids are added but none removed; the caller clears them first.
void PrinterJobQueueBox::countKeys(bool findHeld)
{
    m_keyCount = 0;
    m_keyDigest = 0;
    m_box->forEachKey([this, findHeld](const QString &key) {
        if (key == indexKey)
            return;
        ++m_keyCount;
        m_keyDigest += keyHash(key);
        if (findHeld && isHeldKey(key) && m_box->get(key).typeId() == QMetaType::QVariantMap)
            m_heldIds.insert(key.mid(heldPrefix.size()));
    });
}

void PrinterJobQueueBox::indexWhole()
{
    m_unsentKeys.clear();
    m_sentUpdatedAt.clear();
    m_heldIds.clear();
    // Must come before adoptIndex(), which compares the stored count and digest with these.
    countKeys(true);
    if (adoptIndex())
        return;
    // Written by an earlier version, or changed by one since: every entry's status is read, and
    // the entries' and markers' dates at the first look for expired keys.
    m_oldestSent.reset();
    m_oldestMarker.reset();
    // With no key at all both bounds are known, so expiredKeys() can answer without a walk.
    if (m_keyCount == 0) {
        m_oldestSent = kNothingKept;
        m_oldestMarker = kNothingKept;
    }
    m_box->forEachKey([this](const QString &key) {
        if (isEntryKey(key) && waitingInBox(key) == true)
            m_unsentKeys.insert(key);
    });
}

// Takes over the stored index when its format, key count and key digest match the box as it is
// now; otherwise returns false with nothing changed, and the caller reads the entries itself. A
// match speaks for the keys, not for their values.
bool PrinterJobQueueBox::adoptIndex()
{
    const QVariant stored = m_box->get(indexKey);
    if (stored.typeId() != QMetaType::QVariantList)
        return false;
    const QVariantList index = stored.toList();
    if (index.size() < 6 || readInteger(index.at(0)) != kIndexFormat || readInteger(index.at(1)) != m_keyCount
        || readInteger(index.at(2)) != qint64(m_keyDigest) || index.at(3).typeId() != QMetaType::QVariantList)
        return false;
    // A null bound comes back as unknown and makes the next expiredKeys() read the dates.
    m_oldestSent = readInteger(index.at(4));
    m_oldestMarker = readInteger(index.at(5));
    for (const QVariant &listed : index.at(3).toList()) {
        const QString key = listed.toString();
        // The few entries waiting are read again: an earlier version may have sent one since,
        // its date then unknown here.
        const std::optional<bool> waits = isEntryKey(key) ? waitingInBox(key) : std::nullopt;
        if (waits == true)
            m_unsentKeys.insert(key);
        else if (waits == false)
            m_oldestSent.reset();
    }
    return true;
}

// The places are read by number in adoptIndex(): format, key count, digest, unsent keys, oldest
// sent, oldest marker. Changing them calls for a new kIndexFormat. The keys are sorted because a
// set has no steady order.
QVariantList PrinterJobQueueBox::indexRecord() const
{
    QStringList unsent(m_unsentKeys.cbegin(), m_unsentKeys.cend());
    unsent.sort();
    return {QVariant::fromValue<qlonglong>(kIndexFormat), QVariant::fromValue<qlonglong>(m_keyCount),
            QVariant::fromValue<qlonglong>(qint64(m_keyDigest)), QVariant(unsent), integerOrNull(m_oldestSent),
            integerOrNull(m_oldestMarker)};
}

// Cached values and bounds belong to the box being let go, so they are dropped with it; open()
// relies on this before it takes another box.
void PrinterJobQueueBox::close()
{
    QObject::disconnect(m_changes);
    m_box.reset();
    m_decoded.clear();
    m_heldIds.clear();
    m_unsentKeys.clear();
    m_sentUpdatedAt.clear();
    m_keyCount = 0;
    m_keyDigest = 0;
    m_oldestSent.reset();
    m_oldestMarker.reset();
    m_sentKeysByLine.clear();
    m_linesOfSentKey.clear();
    m_linesIndexed = false;
    m_keysByTable.clear();
    m_tableOfKey.clear();
    m_keysToIndexByTable.clear();
    m_tablesIndexed = false;
}

bool PrinterJobQueueBox::isMarkerKey(const QString &key)
{
    return key.startsWith(hiddenSentPrefix) || key.startsWith(reconciledPrefix) || key.startsWith(sentUnconfirmedPrefix);
}

bool PrinterJobQueueBox::isHeldKey(const QString &key)
{
    return key.startsWith(heldPrefix);
}

// Whatever has no known prefix is an entry. A new kind of key must be excluded here, or it would
// be counted, searched and expired as one.
bool PrinterJobQueueBox::isEntryKey(const QString &key)
{
    return key != indexKey && !isMarkerKey(key) && !isHeldKey(key);
}

// Sent means present and not listed as unsent, so the answer is as good as m_unsentKeys. A value
// that is not a map passes too, but has no fields to give a date or lines.
bool PrinterJobQueueBox::isSentEntry(const QString &key) const
{
    return m_box && isEntryKey(key) && !m_unsentKeys.contains(key) && m_box->containsKey(key);
}

quint64 PrinterJobQueueBox::keyHash(const QString &key)
{
    // A seed of its own: the digest is compared with the one the last run wrote.
    return quint64(qHash(QStringView(key), size_t(0x5bd1e9955bd1e995ULL)));
}

bool PrinterJobQueueBox::containsKey(const QString &key) const
{
    return m_box && m_box->containsKey(key);
}

QVariant PrinterJobQueueBox::get(const QString &key) const
{
    return m_box ? m_box->get(key) : QVariant();
}

// Decodes a key once and keeps the result until forgetCached(). The reference points into the
// cache, which a later lookup may rearrange, so callers copy what they need at once.
const PrinterJobQueueBox::DecodedKey &PrinterJobQueueBox::decodedKey(const QString &key) const
{
    auto found = m_decoded.find(key);
    if (found != m_decoded.end())
        return *found;
    DecodedKey decoded;
    const QVariant value = get(key);
    // Cached as empty: a held job is a map as well and would otherwise show up among the queue's
    // entries.
    if (isHeldKey(key))
        return *m_decoded.insert(key, decoded);
    // Passing kUndated instead of the current time keeps the first reading's time from being
    // frozen in the cache.
    if (value.typeId() == QMetaType::QVariantMap)
        decoded.entry = PrinterQueuedJob::fromMap(fromBoxMap(value.toMap()), key, kUndated);
    else if (value.typeId() == QMetaType::QString)
        decoded.markerWrittenAt = parseIsoInstant(value.toString());
    return *m_decoded.insert(key, decoded);
}

std::optional<PrinterQueuedJob> PrinterJobQueueBox::entryFor(const QString &key) const
{
    if (!m_box)
        return std::nullopt;
    // A copy, so that the current time filled in below stays out of the cache.
    std::optional<PrinterQueuedJob> entry = decodedKey(key).entry;
    if (entry && (entry->createdAt == kUndated || entry->updatedAt == kUndated)) {
        const Instant current = now();
        if (entry->createdAt == kUndated)
            entry->createdAt = current;
        if (entry->updatedAt == kUndated)
            entry->updatedAt = current;
    }
    return entry;
}

// Drops what was derived from a key's old value. The line index, once built, takes the new value
// at once; the table index only notes the key and reads it at the next table lookup.
void PrinterJobQueueBox::forgetCached(const QString &key)
{
    m_decoded.remove(key);
    m_sentUpdatedAt.remove(key);
    for (const QString &line : m_linesOfSentKey.take(key))
        m_sentKeysByLine.remove(line, key);
    if (m_linesIndexed && isSentEntry(key))
        indexLinesOf(key);
    if (m_tablesIndexed) {
        if (const auto table = m_tableOfKey.constFind(key); table != m_tableOfKey.cend()) {
            // Must come before the erase, which ends the iterator that `*table` reads through.
            m_keysByTable.remove(*table, key);
            m_tableOfKey.erase(table);
        }
        m_keysToIndexByTable.insert(key);
    }
}

// Three answers: true for an entry still to be sent, false for a sent one, nullopt for a value
// that is no entry. Any status other than sent counts as waiting.
std::optional<bool> PrinterJobQueueBox::waiting(const QVariant &status, bool isMap)
{
    // A value that is not a map is no entry.
    if (!isMap)
        return std::nullopt;
    const QString text = status.typeId() == QMetaType::QString ? status.toString() : fromBoxValue(status).toText();
    return PrinterQueuedJobStatus::fromStorageKey(text) != PrinterQueuedJobStatus::sent;
}

std::optional<bool> PrinterJobQueueBox::waitingInBox(const QString &key) const
{
    // The status alone, as the box keeps it: the entry is decoded whole only when asked for.
    const QVariant status = m_box->getField(key, QStringLiteral("status"));
    // A field can be missing because the map lacks it or because the value is no map; only then is
    // the whole value fetched to tell which.
    return waiting(status, status.isValid() || m_box->get(key).typeId() == QMetaType::QVariantMap);
}

// Brings the index to the state after a write, and must run before the box changes: containsKey()
// then still tells a new key from a replaced one. With 5 keys, a put under a new key gives 6 and
// under an existing one leaves 5. No value means a removal.
void PrinterJobQueueBox::noteWritten(const QString &key, const std::optional<QVariant> &value)
{
    if (key == indexKey)
        return;
    const bool present = m_box->containsKey(key);
    m_sentUpdatedAt.remove(key);
    if (!value) {
        if (!present)
            return;
        --m_keyCount;
        m_keyDigest -= keyHash(key);
        m_unsentKeys.remove(key);
        if (isHeldKey(key))
            m_heldIds.remove(key.mid(heldPrefix.size()));
        // The bounds stay: what is left is no older.
        return;
    }
    if (!present) {
        ++m_keyCount;
        m_keyDigest += keyHash(key);
    }
    const bool isMap = value->typeId() == QMetaType::QVariantMap;
    if (isHeldKey(key)) {
        if (isMap)
            m_heldIds.insert(key.mid(heldPrefix.size()));
        else
            m_heldIds.remove(key.mid(heldPrefix.size()));
        return;
    }
    if (isMarkerKey(key)) {
        // An unreadable date makes the next look for expired keys read every one.
        const std::optional<Instant> written =
            value->typeId() == QMetaType::QString ? parseIsoInstant(value->toString()) : std::nullopt;
        if (m_oldestMarker)
            m_oldestMarker = std::min(*m_oldestMarker, written ? written->micros : std::numeric_limits<qint64>::min());
        return;
    }
    const QVariantMap map = isMap ? value->toMap() : QVariantMap();
    const std::optional<bool> waits = waiting(map.value(QStringLiteral("status")), isMap);
    // The sent bound stays even if this key was the oldest sent entry: a bound that is too early
    // costs one more walk, whereas one too late would hide expired keys.
    if (waits == true) {
        m_unsentKeys.insert(key);
        return;
    }
    m_unsentKeys.remove(key);
    // An unreadable date never expires: it leaves the bound as it is.
    if (const std::optional<Instant> at = readStoredInstant(map.value(QStringLiteral("updatedAt"))); at && m_oldestSent)
        m_oldestSent = std::min(*m_oldestSent, at->micros);
}

// Reads one entry's status again from the box. An entry found no longer waiting has a sent date
// not yet counted in the bound, so the bound becomes unknown.
void PrinterJobQueueBox::recheck(const QString &key)
{
    if (!m_box || !isEntryKey(key) || !m_box->containsKey(key))
        return;
    const std::optional<bool> waits = waitingInBox(key);
    if (waits == true)
        m_unsentKeys.insert(key);
    else if (m_unsentKeys.remove(key))
        m_oldestSent.reset();
}

// Expects the key of a sent entry; both callers check this. The two maps mirror each other so that
// forgetCached() can find a key's lines without a search.
void PrinterJobQueueBox::indexLinesOf(const QString &key) const
{
    const QStringList lines = readSourceLineIds(fromBoxValue(m_box->getField(key, QStringLiteral("sourceLineIds"))));
    if (lines.isEmpty())
        return;
    m_linesOfSentKey.insert(key, lines);
    for (const QString &line : lines)
        m_sentKeysByLine.insert(line, key);
}

// Walks the box once, at the first question about lines; from then on forgetCached() keeps the
// index current.
void PrinterJobQueueBox::indexLines() const
{
    if (m_linesIndexed || !m_box)
        return;
    for (const QString &key : m_box->keys()) {
        if (isSentEntry(key))
            indexLinesOf(key);
    }
    m_linesIndexed = true;
}

std::optional<Instant> PrinterJobQueueBox::sentUpdatedAt(const QString &key) const
{
    if (!isSentEntry(key))
        return std::nullopt;
    auto sent = m_sentUpdatedAt.constFind(key);
    // An unreadable date is cached as kUndated, so it is not parsed again at each look, and is
    // answered as nullopt.
    if (sent == m_sentUpdatedAt.cend())
        sent = m_sentUpdatedAt.insert(
            key, readStoredInstant(m_box->getField(key, QStringLiteral("updatedAt"))).value_or(kUndated));
    if (*sent == kUndated)
        return std::nullopt;
    return *sent;
}

// Lowest status rank first, then the latest update. The sort is stable, so entries equal in both
// keep the order in which they were collected.
void PrinterJobQueueBox::sortLikeSnapshot(QList<PrinterQueuedJob> &entries)
{
    std::stable_sort(entries.begin(), entries.end(), [](const PrinterQueuedJob &a, const PrinterQueuedJob &b) {
        if (a.status.rank() != b.status.rank())
            return a.status.rank() < b.status.rank();
        return a.updatedAt > b.updatedAt;
    });
}

QList<PrinterQueuedJob> PrinterJobQueueBox::snapshot() const
{
    QList<PrinterQueuedJob> entries;
    if (!m_box)
        return entries;
    for (const QString &key : m_box->keys()) {
        if (auto entry = entryFor(key))
            entries.append(std::move(*entry));
    }
    sortLikeSnapshot(entries);
    return entries;
}

QStringList PrinterJobQueueBox::keysOfTable(const QString &tableId) const
{
    const QString table = tableId.trimmed();
    if (!m_box || table.isEmpty())
        return {};
    indexTables();
    QStringList keys = m_keysByTable.values(table);
    // As the whole snapshot walks them, for the same order among equal dates.
    keys.sort();
    return keys;
}

QList<PrinterQueuedJob> PrinterJobQueueBox::snapshotOfTable(const QString &tableId) const
{
    QList<PrinterQueuedJob> entries;
    for (const QString &key : keysOfTable(tableId)) {
        if (auto entry = entryFor(key))
            entries.append(std::move(*entry));
    }
    sortLikeSnapshot(entries);
    return entries;
}

// Entries with a blank table are not indexed, so a blank `tableId` matches nothing.
bool PrinterJobQueueBox::isOfTable(const QString &key, const QString &tableId) const
{
    if (!m_box)
        return false;
    indexTables();
    const auto table = m_tableOfKey.constFind(key);
    return table != m_tableOfKey.cend() && *table == tableId.trimmed();
}

void PrinterJobQueueBox::indexTableOf(const QString &key) const
{
    if (!isEntryKey(key) || !m_box->containsKey(key))
        return;
    // The entry's field alone (none unless the value is a map), read as a decoded entry reads it.
    const QString table = fromBoxValue(m_box->getField(key, QStringLiteral("tableId"))).toText().trimmed();
    if (table.isEmpty())
        return;
    m_tableOfKey.insert(key, table);
    m_keysByTable.insert(table, key);
}

void PrinterJobQueueBox::indexTables() const
{
    if (!m_tablesIndexed) {
        m_box->forEachKey([this](const QString &key) { indexTableOf(key); });
        m_keysToIndexByTable.clear();
        m_tablesIndexed = true;
        return;
    }
    // The noted keys are taken out before the loop. A key removed meanwhile is skipped by
    // indexTableOf(), and its old pair is already gone through forgetCached(), so no key is listed
    // twice.
    for (const QString &key : std::exchange(m_keysToIndexByTable, {}))
        indexTableOf(key);
}

bool PrinterJobQueueBox::hasMarker(const QString &prefix, const QString &id) const
{
    return m_box && m_box->containsKey(prefix + id.trimmed());
}

// Lists the sent entries and markers past their retention, and sets both bounds anew from what
// remains. The expired keys are left out of these bounds, so the caller has to remove them: asked
// again at once, this would return nothing.
QStringList PrinterJobQueueBox::expiredKeys(Instant current)
{
    QStringList expired;
    if (!m_box)
        return expired;
    const qint64 printedCutOff = current.micros - sentRetentionMicros;
    const qint64 markerCutOff = current.micros - markerRetentionMicros;
    // The comparisons mirror those below. With both cut-offs at 100, a sent entry dated 100 has
    // expired while a marker dated 100 is kept. An unknown bound forces the walk.
    if (m_oldestSent && *m_oldestSent > printedCutOff && m_oldestMarker && *m_oldestMarker >= markerCutOff)
        return expired;
    qint64 oldestSent = kNothingKept;
    qint64 oldestMarker = kNothingKept;
    for (const QString &key : m_box->keys()) {
        if (isMarkerKey(key)) {
            const std::optional<Instant> written = decodedKey(key).markerWrittenAt;
            // Unlike a sent entry, a marker without a readable date is expired right away.
            if (!written || written->micros < markerCutOff)
                expired.append(key);
            else
                oldestMarker = std::min(oldestMarker, written->micros);
        } else if (isSentEntry(key)) {
            // An unreadable date reads as now: not expired.
            const std::optional<Instant> sent = sentUpdatedAt(key);
            if (sent && sent->micros <= printedCutOff)
                expired.append(key);
            else if (sent)
                oldestSent = std::min(oldestSent, sent->micros);
        }
    }
    m_oldestSent = oldestSent;
    m_oldestMarker = oldestMarker;
    return expired;
}

// True when each order line of the job is on some sent ticket of the same role created later;
// different tickets may cover different lines. For a job created at 100 with lines A and B,
// tickets at 120 with A and 130 with B cover it; if B is only on one from 90, they do not.
bool PrinterJobQueueBox::isCoveredByLaterPrintedTicket(const PrintJob &job) const
{
    const PrinterRole role = queuedRoleFromValue(job.payload.value(QStringLiteral("role")));
    const QStringList lineIds = readSourceLineIds(job.payload.value(QStringLiteral("sourceLineIds")));
    // all_of() is true for an empty list, so a job without lines would otherwise count as covered.
    if (role == PrinterRole::caisse || lineIds.isEmpty())
        return false;
    indexLines();
    return std::all_of(lineIds.cbegin(), lineIds.cend(), [&](const QString &line) {
        const auto holders = m_sentKeysByLine.equal_range(line);
        return std::any_of(holders.first, holders.second, [&](const QString &key) {
            const std::optional<PrinterQueuedJob> other = entryFor(key);
            return other && other->id != job.printJobId && other->role == role
                && other->status == PrinterQueuedJobStatus::sent && other->createdAt.micros > job.createdAt.micros;
        });
    });
}

std::optional<PrintJob> PrinterJobQueueBox::heldJob(const QString &id) const
{
    const QString trimmed = id.trimmed();
    // The ids include a key only while its value is a map, so an unknown id is answered without
    // reading the box.
    if (!m_heldIds.contains(trimmed))
        return std::nullopt;
    return PrintJob::fromMap(fromBoxMap(get(heldPrefix + trimmed).toMap()), now());
}

QStringList PrinterJobQueueBox::heldJobIds() const
{
    QStringList ids(m_heldIds.cbegin(), m_heldIds.cend());
    ids.sort();
    return ids;
}

// The id is trimmed as in heldJob(), or the stored job would not be found again.
QCoro::Task<void> PrinterJobQueueBox::putHeldJob(PrintJob job)
{
    auto writing = write({{heldPrefix + job.printJobId.trimmed(), toBoxValue(job.toMap()).toMap()}}, {},
                         kvstore::Persistence::durable);
    co_await writing;
}

// The writes hold the box themselves: closing the queue while one runs lets it finish. Each
// carries the index as it is once written, in the same write.
QCoro::Task<void> PrinterJobQueueBox::write(QVariantMap puts, QStringList removals, kvstore::Persistence persistence)
{
    // The member may be reset or point to another box by the time the write ends; this copy keeps
    // the box alive and is compared with it after a failure.
    const std::shared_ptr<kvstore::Box> box = m_box;
    if (!box)
        co_return;
    // The box is still unchanged while removals are noted, so a key listed twice would be
    // subtracted twice: 3 keys would become 1 instead of 2.
    removals.removeDuplicates();
    for (const QString &key : std::as_const(removals)) {
        // A key both removed and put is noted once, as a put.
        if (!puts.contains(key))
            noteWritten(key, std::nullopt);
    }
    for (auto it = puts.cbegin(); it != puts.cend(); ++it)
        noteWritten(it.key(), it.value());
    // Taken after all keys are noted, so the stored index describes the box as this write leaves
    // it.
    puts.insert(indexKey, indexRecord());
    std::exception_ptr failure;
    try {
        // The box changes its memory, and tells of it, before the call returns.
        m_writing = true;
        auto writing = box->write(puts, removals, persistence);
        // Lowered before waiting: changes made by others while the write is being saved must reach
        // the index through keyChanged().
        m_writing = false;
        co_await writing;
    } catch (...) {
        m_writing = false;
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    // A value refused changed nothing in the box; a write not saved did, in memory.
    if (m_box == box)
        indexWhole();
    // The caller learns of the failure after the index agrees with the box again. If the queue has
    // moved to another box meanwhile, that box's index is left alone.
    std::rethrow_exception(failure);
}

QCoro::Task<void> PrinterJobQueueBox::put(QString key, QVariantMap value)
{
    auto writing = write({{key, value}}, {}, kvstore::Persistence::durable);
    co_await writing;
}

// The marker's value is its writing time, from which expiredKeys() later judges its age. A blank
// id writes nothing, as it would leave a key made of the prefix alone.
QCoro::Task<void> PrinterJobQueueBox::putMarker(QString prefix, QString id, kvstore::Persistence persistence)
{
    const QString trimmed = id.trimmed();
    if (!m_box || trimmed.isEmpty())
        co_return;
    auto writing = write({{prefix + trimmed, toLocalIsoText(now())}}, {}, persistence);
    co_await writing;
}

QCoro::Task<void> PrinterJobQueueBox::removeKey(QString key)
{
    // An absent key ends here, sparing a write that would save nothing but the index.
    if (!containsKey(key))
        co_return;
    auto removing = write({}, {key}, kvstore::Persistence::survivesProcessCrash);
    co_await removing;
}

} // namespace printing
