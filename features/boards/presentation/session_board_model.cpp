#include "session_board_model.h"

#include "board_providers.h"

#include "core/format/french_format.h"
#include "core/widgets/kit/page_kit.h"
#include "core/widgets/kit/snack_bar_messenger.h"
#include "features/orders/application/room_table_duplicate_providers.h"
#include "features/printing/application/order_sync_status_providers.h"
#include "platform/state/provider_container.h"

namespace boards {

namespace {

using printing::RoomTicketPreviewMode;
using printing::TicketTextScale;

struct LineStyle {
    int fontSize;
    int weight;
};

LineStyle styleOf(TicketTextScale scale)
{
    switch (scale) {
    case TicketTextScale::xsmall: return {10, 400};
    case TicketTextScale::small: return {12, 500};
    case TicketTextScale::normal: return {14, 500};
    case TicketTextScale::large: return {18, 700};
    case TicketTextScale::xlarge: return {22, 800};
    }
    return {14, 500};
}

QString modeTitle(int mode)
{
    switch (mode) {
    case SessionBoardModel::Bar: return QStringLiteral("Apercu Bar");
    case SessionBoardModel::Cuisine: return QStringLiteral("Apercu Cuisine");
    default: return QStringLiteral("Apercu Caisse");
    }
}

RoomTicketPreviewMode toPreviewMode(int mode)
{
    switch (mode) {
    case SessionBoardModel::Bar: return RoomTicketPreviewMode::bar;
    case SessionBoardModel::Cuisine: return RoomTicketPreviewMode::cuisine;
    default: return RoomTicketPreviewMode::caisse;
    }
}

} // namespace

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

SessionBoardModel::SessionBoardModel(const QByteArrayList &cellFields, QObject *parent)
    : ScopedViewModel(parent), m_cells(cellFields)
{
}

void SessionBoardModel::scopeAttached()
{
    m_subscriptions.clear();
    follow(sessionsProvider());
    follow(orders::roomTableDisplaySuffixesProvider);
    follow(printing::orderSyncStatusByOrderProvider);
    follow(boardPreviewDocumentsProvider);
    rebuild();
}

void SessionBoardModel::setAvailableWidth(qreal width)
{
    if (qFuzzyCompare(width + 1, m_availableWidth + 1))
        return;
    m_availableWidth = width;
    m_column = columnFor(width);
    emit layoutChanged();
}

std::optional<RoomTableState> SessionBoardModel::selectedSession() const
{
    if (!m_selectedId)
        return std::nullopt;
    for (const RoomTableState &session : m_listed) {
        if (session.id == *m_selectedId)
            return session;
    }
    return std::nullopt;
}

OrderSyncUiStatus SessionBoardModel::statusOf(const QString &id) const
{
    return m_statuses.value(id);
}

std::optional<QString> SessionBoardModel::suffixOf(const QString &id) const
{
    const auto found = m_suffixes.constFind(id);
    if (found == m_suffixes.constEnd())
        return std::nullopt;
    return *found;
}

void SessionBoardModel::scheduleRebuild()
{
    if (m_rebuildScheduled)
        return;
    m_rebuildScheduled = true;
    QMetaObject::invokeMethod(this, &SessionBoardModel::rebuild, Qt::QueuedConnection);
}

void SessionBoardModel::rebuild()
{
    m_rebuildScheduled = false;
    auto *providers = container();
    if (!providers)
        return;
    m_listed = sortedNewestFirst(providers->read(sessionsProvider()));
    m_suffixes = providers->read(orders::roomTableDisplaySuffixesProvider);
    m_statuses = providers->read(printing::orderSyncStatusByOrderProvider);
    m_selectedId = followSelection(m_listed, m_selectedId);
    m_column = columnFor(m_availableWidth);

    QList<BoardCellInputs> inputs;
    inputs.reserve(m_listed.size());
    for (const RoomTableState &session : m_listed)
        inputs.append({session, statusOf(session.id), suffixOf(session.id), session.id == m_selectedId});
    QVariantList cells = m_drawnCells.cellsFor(inputs, [this](const BoardCellInputs &input) {
        return cellFor(input.session, input.status, input.suffix, input.selected);
    });
    const auto selected = selectedSession();
    QVariantMap preview = selected ? buildPreview(*selected) : QVariantMap{};
    QVariantList summaryChips = summaryChipsFor(m_listed);
    const bool changed = cells != m_shownCells || preview != m_preview || summaryChips != m_summaryChips ||
                         m_shownSelection != m_selectedId || m_shownMode != m_previewMode;
    m_shownCells = std::move(cells);
    m_cells.setRows(m_shownCells);
    m_preview = std::move(preview);
    m_summaryChips = std::move(summaryChips);
    m_shownSelection = m_selectedId;
    m_shownMode = m_previewMode;
    // Views rebuild their delegates on every change: tell them only of real ones.
    if (sessionsChanged() || changed)
        emit boardChanged();
}

QVariantMap SessionBoardModel::buildPreview(const RoomTableState &session) const
{
    const OrderSyncUiStatus status = statusOf(session.id);
    const auto documents = container()->read(boardPreviewDocumentsProvider);
    QVariantList lines;
    if (documents) {
        for (const printing::RoomTicketLine &line : documents(toPreviewMode(m_previewMode), session).lines) {
            const LineStyle style = styleOf(line.size);
            lines.append(QVariantMap{{QStringLiteral("text"), line.text},
                                     {QStringLiteral("centered"), line.align == printing::RoomTicketAlign::center},
                                     {QStringLiteral("fontSize"), style.fontSize},
                                     {QStringLiteral("weight"), style.weight}});
        }
    }
    return {{QStringLiteral("title"), modeTitle(m_previewMode).toUpper()},
            {QStringLiteral("lines"), lines},
            {QStringLiteral("chips"), status.hasAnySignal() ? previewChipsFor(status) : QVariantList{}},
            {QStringLiteral("paidWatermark"), showsPaidWatermark(session)},
            {QStringLiteral("openLabel"), openLabelFor(session)}};
}

void SessionBoardModel::select(const QString &id)
{
    if (m_selectedId == id)
        return;
    m_selectedId = id;
    rebuild();
}

void SessionBoardModel::openSession(const QString &id)
{
    select(id);
    openRoomOrderPage(scope(), id);
}

void SessionBoardModel::openSelected()
{
    if (const auto selected = selectedSession())
        openRoomOrderPage(scope(), selected->id);
}

void SessionBoardModel::setPreviewMode(int mode)
{
    if (mode == m_previewMode || mode < Bar || mode > Caisse)
        return;
    m_previewMode = mode;
    rebuild();
}

void SessionBoardModel::selectCreated(const QString &id)
{
    m_selectedId = id;
    rebuild();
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
