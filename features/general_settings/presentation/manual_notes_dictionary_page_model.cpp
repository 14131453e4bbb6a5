/*
 * Presents the stored dictionary of manual notes and saves each addition, edit or deletion at
 * once. Getters read the dictionary stream on each call, so the list shown changes when the stream
 * does, not when a change is requested. Attaching the scope builds an editor on the notes
 * controller, and each stored dictionary is handed to it. The editor's task for a change goes to
 * report(), which waits for it and shows the message.
 */
#include "manual_notes_dictionary_page_model.h"

#include "core/widgets/kit/page_kit.h"
#include "features/auth/application/auth_providers.h"
#include "features/orders/application/manual_notes_providers.h"
#include "platform/state/provider_container.h"

#include <QPointer>

namespace general_settings {

void ManualNotesDictionaryPageModel::scopeAttached()
{
    // The editor has to exist before storedChanged() can run, since that method uses it without a
    // null test.
    m_editor = std::make_shared<ManualNotesEditor>(container()->read(orders::manualNotesControllerProvider));
    m_subscriptions.push_back(container()->listen(auth::canManageCatalogProvider, [this](const auto &) { emit changed(); }));
    m_subscriptions.push_back(
        container()->listen(orders::manualNotesDictionaryStreamProvider, [this](const auto &) { storedChanged(); }));
    storedChanged();
}

void ManualNotesDictionaryPageModel::storedChanged()
{
    const auto stored = container()->read(orders::manualNotesDictionaryStreamProvider);
    // Without a value, during a load or after an error, the editor keeps the last dictionary it
    // was given.
    if (const auto *dictionary = stored.valueOrNull())
        m_editor->storedChanged(*dictionary);
    emit changed();
}

bool ManualNotesDictionaryPageModel::canManage() const
{
    return container() && container()->read(auth::canManageCatalogProvider);
}

bool ManualNotesDictionaryPageModel::loading() const
{
    return !container() || container()->read(orders::manualNotesDictionaryStreamProvider).isLoading();
}

QString ManualNotesDictionaryPageModel::errorText() const
{
    if (!container())
        return {};
    const auto stored = container()->read(orders::manualNotesDictionaryStreamProvider);
    return stored.hasError() ? QStringLiteral("Erreur de chargement du dico notes : ") + stored.errorText() : QString();
}

QStringList ManualNotesDictionaryPageModel::notes() const
{
    // No scope and no loaded value both give an empty list, which also makes editNote() and
    // deleteNote() reject each index.
    if (!container())
        return {};
    const auto stored = container()->read(orders::manualNotesDictionaryStreamProvider);
    const auto *dictionary = stored.valueOrNull();
    return dictionary ? dictionary->notes() : QStringList();
}

QString ManualNotesDictionaryPageModel::validateNote(const QString &text)
{
    return text.trimmed().isEmpty() ? QStringLiteral("Entrez une note.") : QString();
}

QString ManualNotesDictionaryPageModel::deleteQuestion(const QString &note)
{
    return QStringLiteral("Voulez-vous supprimer \"") + note + QStringLiteral("\" du dictionnaire ?");
}

void ManualNotesDictionaryPageModel::addNote(const QString &text)
{
    // Surrounding blanks are dropped: "  sans sel " is added as "sans sel", while "   " ends here
    // without a message.
    if (validateNote(text).isEmpty() && m_editor)
        report(m_editor->add(text.trimmed()));
}

void ManualNotesDictionaryPageModel::editNote(int index, const QString &text)
{
    // The index counts in the list as it stands now, and the editor receives the note's text, not
    // its position. With 3 notes, 0 to 2 are accepted and 3 does nothing.
    const QStringList shown = notes();
    if (validateNote(text).isEmpty() && m_editor && index >= 0 && index < shown.size())
        report(m_editor->edit(shown.at(index), text.trimmed()));
}

void ManualNotesDictionaryPageModel::deleteNote(int index)
{
    const QStringList shown = notes();
    if (m_editor && index >= 0 && index < shown.size())
        report(m_editor->remove(shown.at(index)));
}

// Taking the task by value keeps it in this coroutine's frame, so it outlives the callers, which
// return without waiting.
QCoro::Task<void> ManualNotesDictionaryPageModel::report(QCoro::Task<core::SettingsActionResult> change)
{
    QPointer<ManualNotesDictionaryPageModel> page(this);
    QPointer<QObject> scopeObject = scope();
    const core::SettingsActionResult result = co_await change;
    // The page or its scope may be gone when the save ends; the result is then dropped, since
    // there is no messenger left to show it.
    if (!page || !scopeObject)
        co_return;
    if (auto *messenger = kit::messengerOf(scopeObject))
        messenger->show(result.message);
}

} // namespace general_settings
