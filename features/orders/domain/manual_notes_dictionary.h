#pragma once

#include "platform/docdb/value.h"

#include <QDateTime>
#include <QStringList>

#include <optional>

namespace orders {

// The restaurant's ready-made notes for order lines. Always normalised: trimmed,
// no blank note, no note twice in any letter case, first spelling kept, in order.
class ManualNotesDictionary {
public:
    // The notes of a restaurant that never saved any.
    static ManualNotesDictionary defaults();

    ManualNotesDictionary() = default;
    explicit ManualNotesDictionary(const QStringList &notes);

    const QStringList &notes() const { return m_notes; }

    // No document, or one without keys: the defaults. Numbers read as their decimal
    // text. Throws StoredTypeError when "notes" is not a list.
    static ManualNotesDictionary fromMap(const std::optional<docdb::Map> &data);
    // {notes, updatedAt: `now` as local ISO-8601 text}.
    docdb::Map toMap(const QDateTime &now) const;
    ManualNotesDictionary copyWith(const QStringList &notes) const;

    friend bool operator==(const ManualNotesDictionary &, const ManualNotesDictionary &) = default;

private:
    static QStringList normalize(const QStringList &notes);

    QStringList m_notes;
};

} // namespace orders
