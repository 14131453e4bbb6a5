/*
 * Keeps the state of a note dialog from start() to the answer: the text, the dictionary it is
 * compared with, the add flag and an error. Each change of that state ends in the single changed()
 * signal shared by the properties, so a view reads the suggestions and the add option again
 * whenever the text moves. The answer is a map with the same three keys, sent by accepted() or
 * returned by removal().
 */
#include "manual_note_dialog_model.h"

namespace ordering {

void ManualNoteDialogModel::start(const QString &initialNote, const QStringList &dictionary)
{
    m_initial = initialNote.trimmed();
    m_dictionary = dictionary;
    m_text = m_initial;
    m_add = false;
    m_error.clear();
    emit changed();
}

void ManualNoteDialogModel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_error.clear();
    emit changed();
}

QStringList ManualNoteDialogModel::suggestions() const
{
    const QString typed = m_text.trimmed().toLower();
    if (typed.isEmpty())
        return m_dictionary;
    QStringList matching;
    for (const auto &note : m_dictionary)
        if (note.toLower().contains(typed))
            matching.append(note);
    return matching;
}

bool ManualNoteDialogModel::showAddToDictionary() const
{
    const QString typed = m_text.trimmed();
    if (typed.isEmpty())
        return false;
    // Compares whole notes, ignoring case: "sans sel" typed against "Sans sel" hides the option,
    // while "sans" alone still shows it.
    for (const auto &note : m_dictionary)
        if (note.compare(typed, Qt::CaseInsensitive) == 0)
            return false;
    return true;
}

void ManualNoteDialogModel::setAddToDictionary(bool add)
{
    if (add == m_add)
        return;
    m_add = add;
    emit changed();
}

void ManualNoteDialogModel::pickSuggestion(const QString &note)
{
    m_text = note;
    m_add = false;
    m_error.clear();
    emit changed();
}

void ManualNoteDialogModel::validate()
{
    if (m_text.trimmed().isEmpty()) {
        m_error = QStringLiteral("Entrez une note ou annulez");
        emit changed();
        return;
    }
    // Reads the getter and not m_add: the flag survives a change of text, and the getter answers
    // false once the text matches a known note.
    emit accepted({{QStringLiteral("note"), m_text.trimmed()},
                   {QStringLiteral("addToDictionary"), addToDictionary()},
                   {QStringLiteral("removeNote"), false}});
}

QVariantMap ManualNoteDialogModel::removal() const
{
    return {{QStringLiteral("note"), QVariant()},
            {QStringLiteral("addToDictionary"), false},
            {QStringLiteral("removeNote"), true}};
}

} // namespace ordering
