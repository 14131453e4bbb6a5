/*
 * Assembles what a board shows: it reads the sessions with their statuses and suffixes, has the
 * look draw cells and summary, and fills the row models and the preview. Provider changes go
 * through scheduleRebuild, which gathers them into one queued pass; attaching the scope and
 * selecting rebuild at once. m_shown keeps the last result, against which the next one is compared
 * to tell whether the views need a signal.
 */
#include "session_board_model.h"

#include "board_providers.h"

#include "core/format/french_format.h"
#include "core/widgets/kit/page_kit.h"
#include "core/widgets/kit/snack_bar_messenger.h"
#include "features/orders/application/room_table_duplicate_providers.h"
#include "features/printing/application/order_sync_status_providers.h"
#include "platform/state/provider_container.h"

namespace boards {

QString amountText(double amount)
{
    return core::formatAmount(amount);
}

QVariantMap chip(const QString &icon, const QString &text, const QString &tooltip, const QString &tone)
{
    return {{QStringLiteral("icon"), icon},
            {QStringLiteral("text"), text},
            {QStringLiteral("tooltip"), tooltip},
            {QStringLiteral("tone"), tone}};
}

// The look is the derived board, not yet built at this point, so the reference is only stored and
// the lambdas reach it later.
SessionBoardModel::SessionBoardModel(const BoardLook &look, const QByteArrayList &cellFields, QObject *parent)
    : ScopedViewModel(parent), m_look(look), m_cells(new kit::MapRowsModel(cellFields, this)),
      m_summary(new kit::MapRowsModel({"icon", "text", "tooltip", "tone"}, this)),
      m_preview([this] { rebuild(); }, [this] { openSession(selectedId()); }, this),
      m_layout([this](double width) { return m_look.columnFor(width); }, this)
{
}

void SessionBoardModel::scopeAttached()
{
    // Attaching again must not leave a second listener on the same provider.
    m_subscriptions.clear();
    follow(m_look.sessionsProvider());
    follow(orders::roomTableDisplaySuffixesProvider);
    follow(printing::orderSyncStatusByOrderProvider);
    follow(boardPreviewDocumentsProvider);
    rebuild();
}

void SessionBoardModel::scheduleRebuild()
{
    if (m_rebuildScheduled)
        return;
    m_rebuildScheduled = true;
    // Runs once control is back in the event loop, so three providers moving together cost one
    // pass. Qt drops the queued call if the model is destroyed first.
    QMetaObject::invokeMethod(this, &SessionBoardModel::rebuild, Qt::QueuedConnection);
}

void SessionBoardModel::rebuild()
{
    // Cleared before the early return: left set, it would block later calls of scheduleRebuild.
    m_rebuildScheduled = false;
    auto *providers = container();
    if (!providers)
        return;
    m_sessions.read(*providers, m_look);

    QList<BoardCellInputs> inputs;
    inputs.reserve(m_sessions.listed().size());
    for (const RoomTableState &session : m_sessions.listed()) {
        inputs.append({session, m_sessions.statusOf(session.id), m_sessions.suffixOf(session.id),
                       session.id == m_sessions.selectedId()});
    }
    QVariantList cells = m_drawnCells.cellsFor(inputs, [this](const BoardCellInputs &input) {
        return m_look.cellFor(input.session, input.status, input.suffix, input.selected);
    });
    QVariantList summary;
    for (const QVariant &figure : m_look.summaryChipsFor(m_sessions.listed())) {
        QVariantMap row = figure.toMap();
        // The rows are told apart by their id, so two figures of one summary must not share an
        // icon.
        row.insert(QStringLiteral("id"), row.value(QStringLiteral("icon")));
        summary.append(row);
    }
    // Compared before m_shown is overwritten just below. In the last condition sessionsChanged
    // stands first on purpose: to the right of a true value it would not be called.
    const bool changed =
        cells != m_shown.cells || summary != m_shown.summary || m_shown.selection != m_sessions.selectedId();
    m_shown = {std::move(cells), std::move(summary), m_sessions.selectedId()};
    m_cells->setRows(m_shown.cells);
    m_summary->setRows(m_shown.summary);
    const auto selected = m_sessions.selected();
    m_preview.draw(selected, selected ? m_sessions.statusOf(selected->id) : OrderSyncUiStatus{}, m_look,
                   providers->read(boardPreviewDocumentsProvider));
    // Views rebuild their delegates on every change: tell them only of real ones.
    if (sessionsChanged() || changed)
        emit boardChanged();
}

void SessionBoardModel::select(const QString &id)
{
    if (m_sessions.selectedId() == id)
        return;
    m_sessions.select(id);
    rebuild();
}

void SessionBoardModel::openSession(const QString &id)
{
    // The preview's callback passes selectedId(), which is empty when nothing is selected.
    if (id.isEmpty())
        return;
    select(id);
    openRoomOrderPage(scope(), id);
}

void SessionBoardModel::setCreating(bool creating)
{
    if (creating == m_creating)
        return;
    m_creating = creating;
    emit creatingChanged();
}

void SessionBoardModel::showMessage(const QString &message) const
{
    if (auto *providers = container())
        providers->read(kit::snackBarMessengerProvider)->show(message);
}

} // namespace boards
