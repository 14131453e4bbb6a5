/*
 * Opens the action menu of one order line and writes cooking remarks or manual notes on it. The
 * menu answer is an index that selects the note, supplement or ingredient path, which then runs
 * inside the scheduled print guard. The note path asks for the text, asks how many articles it
 * covers when the line holds several, writes the line, and may then add the text to the notes
 * dictionary. Overlays suspend the coroutine, so the page guard is tested again after them, before
 * the line is written.
 */
#include "order_line_actions.h"

#include "platform/docdb/french_error_texts.h"

#include "core/session/session_providers.h"
#include "core/widgets/kit/page_kit.h"
#include "features/orders/application/manual_notes_controller.h"
#include "features/orders/application/manual_notes_providers.h"
#include "features/orders/application/room_order_catalog_actions.h"
#include "features/orders/domain/manual_notes_dictionary.h"
#include "platform/state/provider_container.h"

namespace ordering {

namespace {

// The quantity is asked only when the answer can matter: a new, non-blank note on a pending
// product line of several articles. Both notes are trimmed before the comparison, so "Bien cuit "
// over a stored "Bien cuit" on a line of 3 asks nothing.
bool requiresLineNoteQuantityPrompt(const orders::RoomOrderLine &line, const QString &note)
{
    const QString trimmed = note.trimmed();
    return !trimmed.isEmpty() && trimmed != line.note.value_or(QString()).trimmed() &&
           line.lineType == orders::RoomOrderLineType::product && line.sendStatus == orders::RoomLineSendStatus::pending &&
           line.quantity > 1;
}

// Builds a new dictionary with the note at the end; the one passed in is left as it was, and a
// note already present is not filtered out here.
orders::ManualNotesDictionary appended(const orders::ManualNotesDictionary &dictionary, const QString &note)
{
    QStringList notes = dictionary.notes();
    notes.append(note);
    return dictionary.copyWith(notes);
}

core::SettingsActionResult unreadable(const QString &error)
{
    return core::SettingsActionResult::error(QStringLiteral("Erreur lors de l enregistrement : ") + error);
}

} // namespace

// Reads the value the stream holds at this moment without waiting for it; until there is one, the
// default notes are offered.
QStringList OrderLineActions::dictionaryNotes() const
{
    const auto dictionary = m_page.container()->read(orders::manualNotesDictionaryStreamProvider);
    return dictionary.valueOrNull() ? dictionary.valueOrNull()->notes() : orders::ManualNotesDictionary::defaults().notes();
}

QCoro::Task<void> OrderLineActions::runActions(QString lineId)
{
    const auto line = displayLine(lineId);
    if (!line)
        co_return;
    // The position in this list is the answer: 0 quick note, 1 manual note, 2 supplements, 3
    // ingredients. Moving or inserting an option means changing the bound on the answer and the
    // dispatch below as well.
    QVariantList options{
        QVariantMap{{QStringLiteral("name"), QStringLiteral("Cuisson / remarque")}},
        QVariantMap{{QStringLiteral("name"), QStringLiteral("Note manuelle")}},
        // Ingredients are edited from their own dialog, not built yet.
        QVariantMap{{QStringLiteral("name"), QStringLiteral("Ajouter supplement")}},
        QVariantMap{{QStringLiteral("name"), QStringLiteral("Enlever/remplacer ingredient")},
                    {QStringLiteral("enabled"), false}}};
    QVariantMap properties;
    properties.insert(QStringLiteral("title"), line->name);
    properties.insert(QStringLiteral("subtitle"), QStringLiteral("Modifier article"));
    properties.insert(QStringLiteral("options"), options);
    const auto overlayKind = OrderKinds::Overlay::LineActions;
    const auto guard = m_page.guard;
    const auto answer = co_await m_page.overlays()->ask(overlayKind, properties);
    if (!answer || !guard.isMounted() || answer->toInt() > 3)
        co_return;
    // Settling suspends again, so the page may close during it and the guard needs a second check.
    co_await OrderPageContext::settleAfterOverlayPop();
    if (!guard.isMounted())
        co_return;
    const int choice = answer->toInt();
    // The whole chosen path, its own overlays included, runs as the guarded change. It uses this
    // object after several suspensions, so the object must outlive the run.
    const std::function<QCoro::Task<void>()> change = [this, lineId, choice]() -> QCoro::Task<void> {
        if (choice == 3)
            co_await runIngredients(lineId);
        else if (choice == 2)
            co_await runSupplements(lineId);
        else
            co_await runNote(lineId, choice == 1);
    };
    co_await m_page.runWithScheduledPrintGuard(change);
}

// Three outcomes: nothing when the prompt is dismissed, 0 when the user cancels by choosing zero,
// otherwise the number of articles. Without a prompt the result is 1, which is also what an empty
// or unchanged note gives.
QCoro::Task<std::optional<int>> OrderLineActions::askNoteApplyQuantity(orders::RoomOrderLine line, QString note)
{
    if (!requiresLineNoteQuantityPrompt(line, note))
        co_return 1;
    QVariantMap properties;
    properties.insert(QStringLiteral("title"), QStringLiteral("Appliquer la note"));
    properties.insert(QStringLiteral("question"), QStringLiteral("Cette ligne contient %1 article(s). Choisissez sur "
                                                                 "combien appliquer la note. 0 annule.")
                                                      .arg(line.quantity));
    properties.insert(QStringLiteral("maximum"), line.quantity);
    properties.insert(QStringLiteral("minimum"), 0);
    properties.insert(QStringLiteral("valueLine"), QStringLiteral("La note sera appliquee sur %1 article(s)."));
    properties.insert(QStringLiteral("zeroLine"), QStringLiteral("Aucune note ne sera appliquee."));
    properties.insert(QStringLiteral("zeroAction"), QStringLiteral("Annuler la note"));
    properties.insert(QStringLiteral("closeLabel"), QStringLiteral("Fermer"));
    const auto overlayKind = OrderKinds::Overlay::ApplyNoteCount;
    const auto answer = co_await m_page.overlays()->ask(overlayKind, properties);
    if (!answer)
        co_return std::nullopt;
    co_return answer->toInt();
}

QCoro::Task<void> OrderLineActions::runNote(QString lineId, bool manual)
{
    const auto guard = m_page.guard;
    const auto shown = displayLine(lineId);
    if (!shown || !guard.isMounted())
        co_return;
    // The prompt counts the articles of the stored line the note is written on.
    const orders::RoomOrderLine line = storedLine(lineId).value_or(*shown);
    const QStringList notes = dictionaryNotes();
    // Services, container and table id are taken before the first overlay, so the steps after it
    // do not read them from the page again.
    const auto s = m_page.services();
    auto *providers = m_page.container();
    const QString tableId = m_page.tableId;
    QVariantMap properties;
    properties.insert(QStringLiteral("currentNote"), line.note.value_or(QString()));
    properties.insert(QStringLiteral("notes"), notes);
    const auto overlayKind = manual ? OrderKinds::Overlay::ManualNote : OrderKinds::Overlay::QuickNote;
    const auto answer = co_await m_page.overlays()->ask(overlayKind, properties);
    if (!answer || !guard.isMounted())
        co_return;
    co_await OrderPageContext::settleAfterOverlayPop();
    if (!guard.isMounted())
        co_return;
    QString note;
    std::optional<qint64> quantity;
    bool addNote = false;
    const QVariantMap result = answer->toMap();
    // The manual overlay answers with a map, the quick one with plain text. For a quick note the
    // map is therefore empty and the removal and dictionary entries must not be relied on.
    const bool removal = manual && result.value(QStringLiteral("removeNote")).toBool();
    if (!manual)
        note = answer->toString().trimmed();
    else if (!removal)
        note = result.value(QStringLiteral("note")).toString().trimmed();
    // A removal skips the quantity prompt and reaches the write with an empty note and no
    // quantity; the other answers carry a count of at least one article chosen or assumed.
    if (!removal) {
        const auto count = co_await askNoteApplyQuantity(line, note);
        if (!count || *count == 0 || !guard.isMounted())
            co_return;
        quantity = *count;
        co_await OrderPageContext::settleAfterOverlayPop();
        if (!guard.isMounted())
            co_return;
        addNote = manual && result.value(QStringLiteral("addToDictionary")).toBool() && !note.isEmpty();
    }
    orders::RoomOrderCatalogActions actions(s.controller);
    co_await actions.setLineNote(tableId, lineId, note, quantity);
    // The dictionary is touched only after the line has been written, so an exception from that
    // write leaves the dictionary unchanged.
    if (addNote)
        co_await addToDictionary(providers, note);
}

QCoro::Task<void> OrderLineActions::addToDictionary(state::ProviderContainer *container, QString note)
{
    const auto repository = container->read(orders::manualNotesRepositoryProvider);
    const auto notesController = container->read(orders::manualNotesControllerProvider);
    const auto messenger = container->read(kit::snackBarMessengerProvider);
    // The stored list, not the one the card held: notes added meanwhile elsewhere stay.
    std::optional<orders::ManualNotesDictionary> stored;
    QString failure;
    try {
        auto reading = repository->fetch();
        stored = co_await reading;
    } catch (const std::exception &) {
        // The error text is made inside the handler because the current exception is no longer
        // available once it ends; the message itself is shown below.
        failure = docdb::userErrorText(std::current_exception());
    }
    // Without the stored list nothing is saved: saving a list built from anything else would
    // overwrite the notes already there.
    if (!stored) {
        kit::showSettingsActionResultWithMessenger(*messenger, unreadable(failure));
        co_return;
    }
    const auto result = co_await notesController->save(appended(*stored, note));
    kit::showSettingsActionResultWithMessenger(*messenger, result);
}

} // namespace ordering
