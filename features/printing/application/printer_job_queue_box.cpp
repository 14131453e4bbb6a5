#include "printer_job_queue_box.h"

#include "features/printing/domain/box_value.h"

#include <algorithm>
#include <limits>

namespace printing {

namespace {

// Stands for an unreadable date in a decoded entry: it reads as now each time.
constexpr Instant kUndated{std::numeric_limits<qint64>::min()};

} // namespace

PrinterJobQueueBox::PrinterJobQueueBox(std::shared_ptr<const core::Clock> clock) : m_clock(std::move(clock)) {}

PrinterJobQueueBox::~PrinterJobQueueBox()
{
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
                                 [this](const QString &key) { reindexKey(key); });
    const QStringList keys = m_box->keys();
    m_sentUpdatedAt.reserve(keys.size());
    for (const QString &key : keys)
        indexKey(key);
}

void PrinterJobQueueBox::close()
{
    QObject::disconnect(m_changes);
    m_box.reset();
    m_decoded.clear();
    m_heldIds.clear();
    m_unsentKeys.clear();
    m_sentUpdatedAt.clear();
    m_sentKeysByLine.clear();
    m_linesOfSentKey.clear();
    m_linesIndexed = false;
}

bool PrinterJobQueueBox::isMarkerKey(const QString &key)
{
    return key.startsWith(hiddenSentPrefix) || key.startsWith(reconciledPrefix) || key.startsWith(sentUnconfirmedPrefix);
}

bool PrinterJobQueueBox::isHeldKey(const QString &key)
{
    return key.startsWith(heldPrefix);
}

bool PrinterJobQueueBox::containsKey(const QString &key) const
{
    return m_box && m_box->containsKey(key);
}

QVariant PrinterJobQueueBox::get(const QString &key) const
{
    return m_box ? m_box->get(key) : QVariant();
}

const PrinterJobQueueBox::DecodedKey &PrinterJobQueueBox::decodedKey(const QString &key) const
{
    auto found = m_decoded.find(key);
    if (found != m_decoded.end())
        return *found;
    DecodedKey decoded;
    const QVariant value = get(key);
    if (isHeldKey(key))
        return *m_decoded.insert(key, decoded);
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

void PrinterJobQueueBox::reindexKey(const QString &key)
{
    m_decoded.remove(key);
    m_unsentKeys.remove(key);
    m_sentUpdatedAt.remove(key);
    for (const QString &line : m_linesOfSentKey.take(key))
        m_sentKeysByLine.remove(line, key);
    indexKey(key);
    if (m_linesIndexed && m_sentUpdatedAt.contains(key))
        indexLinesOf(key);
}

void PrinterJobQueueBox::indexKey(const QString &key)
{
    if (isHeldKey(key)) {
        const QString id = key.mid(heldPrefix.size());
        if (m_box && m_box->get(key).typeId() == QMetaType::QVariantMap)
            m_heldIds.insert(id);
        else
            m_heldIds.remove(id);
        return;
    }
    if (!m_box || isMarkerKey(key) || !m_box->containsKey(key))
        return;
    // Only what a start looks up is read here, the status and, of a sent entry, its time; the
    // whole entry is decoded when asked for, so a start costs no decoding of the tickets of
    // the last two days. Both are texts as the box keeps them (dates as local ISO texts).
    const QVariant statusText = m_box->getField(key, QStringLiteral("status"));
    // A value that is not a map is no entry (looked at only when the status reads as absent).
    if (!statusText.isValid() && m_box->get(key).typeId() != QMetaType::QVariantMap)
        return;
    const PrinterQueuedJobStatus status = PrinterQueuedJobStatus::fromStorageKey(
        statusText.typeId() == QMetaType::QString ? statusText.toString() : fromBoxValue(statusText).toText());
    if (status != PrinterQueuedJobStatus::sent) {
        m_unsentKeys.insert(key);
        return;
    }
    const QVariant updatedAt = m_box->getField(key, QStringLiteral("updatedAt"));
    const std::optional<Instant> at = updatedAt.typeId() == QMetaType::QString
        ? parseIsoInstant(updatedAt.toString())
        : readInstant(fromBoxValue(updatedAt));
    m_sentUpdatedAt.insert(key, at.value_or(kUndated));
}

void PrinterJobQueueBox::indexLinesOf(const QString &key) const
{
    const QStringList lines = readSourceLineIds(fromBoxValue(m_box->getField(key, QStringLiteral("sourceLineIds"))));
    if (lines.isEmpty())
        return;
    m_linesOfSentKey.insert(key, lines);
    for (const QString &line : lines)
        m_sentKeysByLine.insert(line, key);
}

void PrinterJobQueueBox::indexLines() const
{
    if (m_linesIndexed || !m_box)
        return;
    for (auto it = m_sentUpdatedAt.cbegin(); it != m_sentUpdatedAt.cend(); ++it)
        indexLinesOf(it.key());
    m_linesIndexed = true;
}

std::optional<Instant> PrinterJobQueueBox::sentUpdatedAt(const QString &key) const
{
    const auto sent = m_sentUpdatedAt.constFind(key);
    if (sent == m_sentUpdatedAt.cend() || *sent == kUndated)
        return std::nullopt;
    return *sent;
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
    std::stable_sort(entries.begin(), entries.end(), [](const PrinterQueuedJob &a, const PrinterQueuedJob &b) {
        if (a.status.rank() != b.status.rank())
            return a.status.rank() < b.status.rank();
        return a.updatedAt > b.updatedAt;
    });
    return entries;
}

bool PrinterJobQueueBox::hasMarker(const QString &prefix, const QString &id) const
{
    return m_box && m_box->containsKey(prefix + id.trimmed());
}

QStringList PrinterJobQueueBox::expiredKeys(Instant current) const
{
    QStringList expired;
    if (!m_box)
        return expired;
    const qint64 printedCutOff = current.micros - sentRetentionMicros;
    const qint64 markerCutOff = current.micros - markerRetentionMicros;
    for (const QString &key : m_box->keys()) {
        if (isHeldKey(key))
            continue;
        if (isMarkerKey(key)) {
            const std::optional<Instant> written = decodedKey(key).markerWrittenAt;
            if (!written || written->micros < markerCutOff)
                expired.append(key);
        } else if (const auto sent = m_sentUpdatedAt.constFind(key); sent != m_sentUpdatedAt.cend()) {
            // An unreadable date reads as now: not expired.
            if (*sent != kUndated && sent->micros <= printedCutOff)
                expired.append(key);
        }
    }
    return expired;
}

bool PrinterJobQueueBox::isCoveredByLaterPrintedTicket(const PrintJob &job) const
{
    const PrinterRole role = queuedRoleFromValue(job.payload.value(QStringLiteral("role")));
    const QStringList lineIds = readSourceLineIds(job.payload.value(QStringLiteral("sourceLineIds")));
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

QCoro::Task<void> PrinterJobQueueBox::putHeldJob(PrintJob job)
{
    auto writing = write({{heldPrefix + job.printJobId.trimmed(), toBoxValue(job.toMap()).toMap()}}, {},
                         kvstore::Persistence::durable);
    co_await writing;
}

// The writes hold the box themselves: closing the queue while one runs lets it finish.
QCoro::Task<void> PrinterJobQueueBox::write(QVariantMap puts, QStringList removals, kvstore::Persistence persistence)
{
    const std::shared_ptr<kvstore::Box> box = m_box;
    if (!box)
        co_return;
    auto writing = box->write(puts, removals, persistence);
    co_await writing;
}

QCoro::Task<void> PrinterJobQueueBox::put(QString key, QVariantMap value)
{
    const std::shared_ptr<kvstore::Box> box = m_box;
    if (!box)
        co_return;
    auto writing = box->put(key, value);
    co_await writing;
}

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
    if (!containsKey(key))
        co_return;
    auto removing = write({}, {key}, kvstore::Persistence::survivesProcessCrash);
    co_await removing;
}

} // namespace printing
