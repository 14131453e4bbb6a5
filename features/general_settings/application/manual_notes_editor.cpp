/*
 * Queues edits of the notes list so that each one starts from the result of the one before. add,
 * edit and remove only describe a change to a list; apply waits its turn, runs the change on the
 * newest dictionary and saves it.
 */
#include "manual_notes_editor.h"

namespace general_settings {

namespace {

// Only the sought text is trimmed, not the stored notes. The first match wins, and -1 means none,
// in which case edit and remove save the list unchanged.
qsizetype indexOfNote(const QStringList &notes, const QString &note)
{
    for (qsizetype i = 0; i < notes.size(); ++i) {
        if (notes.at(i).compare(note.trimmed(), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace

ManualNotesEditor::ManualNotesEditor(std::shared_ptr<orders::ManualNotesController> controller)
    : m_controller(std::move(controller))
{
    // Settled from the start, otherwise the first change would wait for a predecessor that does
    // not exist.
    m_tail.setValue();
}

void ManualNotesEditor::storedChanged(const orders::ManualNotesDictionary &stored)
{
    // Receiving the same stored list again must not discard m_lastSaved, which may be newer.
    if (stored == m_stored)
        return;
    m_stored = stored;
    m_lastSaved.reset();
}

QCoro::Task<core::SettingsActionResult> ManualNotesEditor::add(QString note)
{
    // The note is captured by copy because the change may run long after this call has returned.
    return apply([note](QStringList notes) {
        notes.append(note);
        return notes;
    });
}

QCoro::Task<core::SettingsActionResult> ManualNotesEditor::edit(QString note, QString replacement)
{
    return apply([note, replacement](QStringList notes) {
        if (const qsizetype at = indexOfNote(notes, note); at >= 0)
            notes[at] = replacement;
        return notes;
    });
}

QCoro::Task<core::SettingsActionResult> ManualNotesEditor::remove(QString note)
{
    return apply([note](QStringList notes) {
        if (const qsizetype at = indexOfNote(notes, note); at >= 0)
            notes.removeAt(at);
        return notes;
    });
}

QCoro::Task<core::SettingsActionResult> ManualNotesEditor::apply(Change change)
{
    // Keeps the editor alive while the task is suspended.
    auto self = shared_from_this();
    const core::Deferred<void> previous = m_tail;
    core::Deferred<void> mine;
    // The tail is replaced before the first wait, so a call arriving meanwhile queues behind this
    // one.
    m_tail = mine;
    co_await previous;
    // Read only after the wait, when the previous change has already updated m_lastSaved. A save
    // that reports failure leaves it untouched, so the next change does not build on it.
    const orders::ManualNotesDictionary base = m_lastSaved.value_or(m_stored);
    const orders::ManualNotesDictionary next = base.copyWith(change(base.notes()));
    auto saving = m_controller->save(next);
    const core::SettingsActionResult result = co_await saving;
    if (result.isSuccess)
        m_lastSaved = next;
    mine.setValue();
    co_return result;
}

} // namespace general_settings
