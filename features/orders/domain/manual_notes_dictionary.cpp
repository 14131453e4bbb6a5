/*
 * Holds a cleaned list of ready-made notes and converts it to and from its stored map. The
 * constructor taking a list normalises it, and fromMap, copyWith and defaults go through it, so no
 * path brings in raw notes.
 */
#include "manual_notes_dictionary.h"

#include "core/format/iso_date_time.h"
#include "features/orders/domain/stored_type_error.h"

#include <QSet>

namespace orders {

namespace {

const QString kNotes = QStringLiteral("notes");

} // namespace

ManualNotesDictionary ManualNotesDictionary::defaults()
{
    return ManualNotesDictionary({QStringLiteral("Sans oignon"), QStringLiteral("Sans tomate"),
                                  QStringLiteral("Sauce a part"), QStringLiteral("Bien cuit"), QStringLiteral("A point"),
                                  QStringLiteral("Sans glacons")});
}

ManualNotesDictionary::ManualNotesDictionary(const QStringList &notes) : m_notes(normalize(notes)) {}

QStringList ManualNotesDictionary::normalize(const QStringList &notes)
{
    QStringList kept;
    QSet<QString> seen;
    for (const QString &note : notes) {
        const QString trimmed = note.trimmed();
        // Compared in lower case but kept as first written: "Bien cuit" followed by " bien CUIT "
        // leaves only "Bien cuit".
        if (trimmed.isEmpty() || seen.contains(trimmed.toLower()))
            continue;
        seen.insert(trimmed.toLower());
        kept.append(trimmed);
    }
    return kept;
}

ManualNotesDictionary ManualNotesDictionary::fromMap(const std::optional<docdb::Map> &data)
{
    if (!data || data->isEmpty())
        return defaults();
    const docdb::Value notes = data->value(kNotes);
    // Null notes in a document that has keys give an empty dictionary, not the defaults.
    if (notes.isNull())
        return ManualNotesDictionary();
    // A null pointer here means the value is not a list.
    const docdb::Array *elements = notes.asArray();
    if (!elements)
        throw StoredTypeError(kNotes);
    QStringList texts;
    for (const docdb::Value &element : *elements)
        texts.append(element.toText());
    return ManualNotesDictionary(texts);
}

docdb::Map ManualNotesDictionary::toMap(const QDateTime &now) const
{
    docdb::Array notes;
    // The constructor has already normalised these notes, so this pass leaves them unchanged.
    for (const QString &note : normalize(m_notes))
        notes.append(note);
    return docdb::Map{{kNotes, notes}, {QStringLiteral("updatedAt"), core::toLocalIsoText(now)}};
}

ManualNotesDictionary ManualNotesDictionary::copyWith(const QStringList &notes) const
{
    return ManualNotesDictionary(notes);
}

} // namespace orders
