/*
 * Works out in memory what a commit's writes leave in each document, and builds stored JSON text
 * by splicing times into it. The constructor folds the writes into one entry per path, each
 * applied to the result of the one before; plannedWrites and storedAfter read those entries. The
 * text takes its times from the document it is given, so both carry the same ones.
 */
#include "commit_plan.h"

#include "platform/docdb/write_applier.h"

#include <QVarLengthArray>

#include <charconv>

namespace server {

namespace {

// What WriteApplier makes of such a set, without going through the whole data again.
docdb::Map withServerTime(docdb::Map data, const StoredJson &json, docdb::Timestamp clock)
{
    for (const StoredJson::Stamp &stamp : json.stamps)
        data.insert(stamp.field, docdb::Value(clock));
    return data;
}

} // namespace

CommitPlan::CommitPlan(const QList<docdb::Write> &writes, const QHash<QString, StoredRow> &rows, docdb::Timestamp clock,
                       const QHash<QString, StoredJson> &plainSets)
{
    // Holds positions rather than references, since appending to m_entries may move its elements.
    QHash<QString, qsizetype> index;
    for (const auto &write : writes) {
        auto found = index.constFind(write.path);
        if (found == index.cend()) {
            const StoredRow row = rows.value(write.path);
            found = index.insert(write.path, m_entries.size());
            m_entries.append(Entry{write.path, row, row.data});
        }
        Entry &entry = m_entries[*found];
        // A plain set skips entry.after, which is right only while it is the one write of its
        // path.
        const auto plain = write.kind == docdb::Write::Kind::Set ? plainSets.constFind(write.path) : plainSets.cend();
        entry.after = plain != plainSets.cend() ? withServerTime(write.data, *plain, clock)
                                                : docdb::WriteApplier::apply(entry.after, write, clock);
    }
}

bool appendStoredText(QByteArray &out, const StoredJson &json, const docdb::Map &after)
{
    QVarLengthArray<qint64, 4> times;
    // All times are collected before anything is appended, so on false `out` is untouched.
    for (const StoredJson::Stamp &stamp : json.stamps) {
        const auto time = after.constFind(stamp.field);
        if (time == after.cend() || !time->isTimestamp())
            return false;
        times.append(time->toTimestamp().micros);
    }
    qsizetype copied = 0;
    // Offsets must ascend and count in the text without times: {"a":} with offset 5 and time 7
    // becomes {"a":{"$time":7}}.
    for (qsizetype i = 0; i < json.stamps.size(); ++i) {
        const qsizetype offset = json.stamps[i].offset;
        out.append(json.data.constData() + copied, offset - copied);
        char time[48] = "{\"$time\":";
        // The prefix takes 9 characters and a qint64 at most 20, so the number fits and leaves
        // room for the brace.
        char *end = std::to_chars(time + 9, time + sizeof time - 1, times[i]).ptr;
        *end++ = '}';
        out.append(time, end - time);
        copied = offset;
    }
    out.append(json.data.constData() + copied, json.data.size() - copied);
    return true;
}

std::optional<QByteArray> storedText(const StoredJson &json, const docdb::Map &after)
{
    QByteArray text;
    text.reserve(json.data.size() + 32 * json.stamps.size());
    if (!appendStoredText(text, json, after))
        return std::nullopt;
    return text;
}

QList<PlannedWrite> CommitPlan::plannedWrites() const
{
    QList<PlannedWrite> planned;
    planned.reserve(m_entries.size());
    for (const auto &entry : m_entries)
        planned.append(PlannedWrite{entry.path, entry.before.data, entry.after});
    return planned;
}

QList<StoredDocument> CommitPlan::storedAfter() const
{
    QList<StoredDocument> documents;
    documents.reserve(m_entries.size());
    // However many writes hit a path, its revision rises by one, say from 4 to 5; a deleted
    // document is listed with 0.
    for (const auto &entry : m_entries)
        documents.append(StoredDocument{entry.path, entry.after ? entry.before.revision + 1 : 0, entry.after});
    return documents;
}

} // namespace server
