/*
 * Implements the parts the boards share: the session list with its selection, the column layout
 * and the ticket preview. BoardSessions::read takes a fresh snapshot from the providers and then
 * adjusts the selection to it. BoardPreview::draw turns a session, its status and the look's texts
 * into one map for QML, and signals only when that map or the mode differs from the last drawing.
 * A mode change is not signalled directly: it goes out through the redraw callback and is expected
 * to come back through draw.
 */
#include "board_layout.h"
#include "board_look.h"
#include "board_preview.h"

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
    // Reached only by a value outside the enumerators; it is then drawn like normal text.
    return {14, 500};
}

QString modeTitle(int mode)
{
    switch (mode) {
    case BoardPreview::Bar: return QStringLiteral("Apercu Bar");
    case BoardPreview::Cuisine: return QStringLiteral("Apercu Cuisine");
    default: return QStringLiteral("Apercu Caisse");
    }
}

RoomTicketPreviewMode toPreviewMode(int mode)
{
    switch (mode) {
    case BoardPreview::Bar: return RoomTicketPreviewMode::bar;
    case BoardPreview::Cuisine: return RoomTicketPreviewMode::cuisine;
    default: return RoomTicketPreviewMode::caisse;
    }
}

} // namespace

void BoardSessions::read(state::ProviderContainer &providers, const BoardLook &look)
{
    // Sorting comes before followSelection, which falls back to the first entry: when the selected
    // session has left the list, the newest one takes its place.
    m_listed = sortedNewestFirst(providers.read(look.sessionsProvider()));
    m_suffixes = providers.read(orders::roomTableDisplaySuffixesProvider);
    m_statuses = providers.read(printing::orderSyncStatusByOrderProvider);
    m_selectedId = followSelection(m_listed, m_selectedId);
}

std::optional<QString> BoardSessions::suffixOf(const QString &id) const
{
    const auto found = m_suffixes.constFind(id);
    if (found == m_suffixes.constEnd())
        return std::nullopt;
    return *found;
}

std::optional<RoomTableState> BoardSessions::selected() const
{
    if (!m_selectedId)
        return std::nullopt;
    for (const RoomTableState &session : m_listed) {
        if (session.id == *m_selectedId)
            return session;
    }
    return std::nullopt;
}

BoardLayout::BoardLayout(ColumnFor columnFor, QObject *parent) : QObject(parent), m_columnFor(std::move(columnFor)) {}

void BoardLayout::setAvailableWidth(qreal width)
{
    // qFuzzyCompare is relative and unreliable around zero, so both sides are shifted by 1. An
    // unchanged width neither recomputes the column nor signals.
    if (qFuzzyCompare(width + 1, m_availableWidth + 1))
        return;
    m_availableWidth = width;
    m_column = m_columnFor(width);
    emit changed();
}

BoardPreview::BoardPreview(std::function<void()> redraw, std::function<void()> open, QObject *parent)
    : QObject(parent), m_redraw(std::move(redraw)), m_open(std::move(open))
{
}

void BoardPreview::setMode(int mode)
{
    // QML passes a plain int, so values outside Bar to Caisse are refused here; the range check
    // relies on those two staying the first and last enumerators.
    if (mode == m_mode || mode < Bar || mode > Caisse)
        return;
    m_mode = mode;
    m_redraw();
}

void BoardPreview::draw(const std::optional<RoomTableState> &session, const OrderSyncUiStatus &status,
                        const BoardLook &look, const PreviewDocumentBuilder &documents)
{
    QVariantMap content;
    if (session) {
        QVariantList lines;
        // An empty builder leaves the ticket without lines, while the title, chips and open button
        // are still drawn.
        if (documents) {
            for (const printing::RoomTicketLine &line : documents(toPreviewMode(m_mode), *session).lines) {
                const LineStyle style = styleOf(line.size);
                lines.append(QVariantMap{{QStringLiteral("text"), line.text},
                                         {QStringLiteral("centered"), line.align == printing::RoomTicketAlign::center},
                                         {QStringLiteral("fontSize"), style.fontSize},
                                         {QStringLiteral("weight"), style.weight}});
            }
        }
        content = {{QStringLiteral("title"), modeTitle(m_mode).toUpper()},
                   {QStringLiteral("lines"), lines},
                   {QStringLiteral("chips"), status.hasAnySignal() ? look.previewChipsFor(status) : QVariantList{}},
                   {QStringLiteral("paidWatermark"), showsPaidWatermark(*session)},
                   {QStringLiteral("openLabel"), look.openLabelFor(*session)}};
    }
    // The mode is compared too because content alone can hide a change: with no session, going
    // from Caisse to Bar leaves the map empty both times, yet QML must learn of the new mode.
    if (content == m_content && m_drawnMode == m_mode)
        return;
    m_content = std::move(content);
    m_drawnMode = m_mode;
    emit changed();
}

} // namespace boards
