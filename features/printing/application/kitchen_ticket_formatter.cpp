/*
 * Lays out two kitchen tickets as lists of sized, aligned lines: the order ticket, and the notice
 * that calls for the next course. The layout gives each component its size and, on the order
 * ticket, decides which parts are shown. Both tickets hand their order lines to
 * appendKitchenSection, which groups them by category and writes titles and details. The lines are
 * not wrapped here; the rules are written at a fixed length that the ticket encoder stretches to
 * the paper.
 */
#include "kitchen_ticket_formatter.h"
#include "core/format/optional_text.h"

#include <QMap>

namespace printing {

namespace {

using orders::RoomOrderLine;
using orders::RoomTableState;
using C = TicketLayoutComponent;

// The alignment matters beyond printing: the order ticket compares its last line with the centred
// form of this rule to avoid doubling it.
RoomTicketLine equalsRule(RoomTicketAlign align = RoomTicketAlign::center)
{
    return {QString(30, u'='), align, TicketTextScale::normal};
}

using core::trimmedOrEmpty;

} // namespace

KitchenTicketFormatter::KitchenTicketFormatter(std::shared_ptr<const core::Clock> clock, bool includeConstituents)
    : m_formatter(std::move(clock)), m_includeConstituents(includeConstituents)
{
}

QString KitchenTicketFormatter::kitchenLabel(const RoomTableState &state)
{
    // Without a suffix the kitchen label is the display label.
    return state.displayLabel();
}

std::optional<QString> KitchenTicketFormatter::takeawayHeader(const RoomTableState &state)
{
    if (state.sessionKind != orders::OrderSessionKind::takeaway)
        return std::nullopt;
    // The daily number comes first, then the display number; a value below 1 counts as not
    // assigned. Daily 0 with display 12 gives "A EMPORTER 12", and with neither the header says
    // the order is waiting.
    if (state.dailyNumber >= 1)
        return QStringLiteral("A EMPORTER ") + QString::number(state.dailyNumber);
    if (state.displayNumber >= 1)
        return QStringLiteral("A EMPORTER ") + QString::number(state.displayNumber);
    return QStringLiteral("A EMPORTER EN ATTENTE");
}

// Builds the ticket from top to bottom: header and print time, customer block, subtitle, rule,
// order lines, delivery time. The order of these steps matters, since the rule before the order
// lines depends on what was written last.
RoomTicketDocument KitchenTicketFormatter::buildKitchenTicketDocument(const PrinterTicketLayoutConfig &layout,
                                                                      const QList<RoomOrderLine> &lines,
                                                                      const RoomTableState &state,
                                                                      const QString &title,
                                                                      const std::optional<QString> &sectionHeader) const
{
    QList<RoomOrderLine> starters;
    QList<RoomOrderLine> followers;
    // Every course other than entree goes to the followers. Both lists keep the order of the
    // lines.
    for (const auto &line : lines)
        (line.course == orders::RoomLineCourse::entree ? starters : followers).append(line);

    // A takeaway order is headed by its number, any other by its table label in capitals.
    const QString header = takeawayHeader(state).value_or(kitchenLabel(state).toUpper());
    const QString trimmedSection = sectionHeader ? sectionHeader->trimmed() : QString();
    // A section header that is given replaces the title here even when blank: with a blank one,
    // the title "ANNULATION" does not make the ticket a cancellation.
    const QString theme = sectionHeader ? trimmedSection.toUpper() : title.trimmed().toUpper();
    const bool cancellation = theme == u"ANNULATION";
    const auto line = [&layout](const QString &text, C sizeOf, RoomTicketAlign align = RoomTicketAlign::left) {
        return RoomTicketFormatter::line(text, align, layout.sizeFor(sizeOf));
    };

    QList<RoomTicketLine> out;
    if (layout.isVisible(C::primaryHeader)) {
        out.append(line(header, C::primaryHeader, RoomTicketAlign::center));
        // Nested in the header's test, so hiding the header hides the print time as well.
        if (layout.isVisible(C::contextInfo)) {
            out.append(line(QStringLiteral("IMPRIME LE ") + m_formatter.now().toString(QStringLiteral("dd/MM/yyyy HH:mm")),
                            C::contextInfo, RoomTicketAlign::center));
        }
    }

    if (layout.isVisible(C::contextInfo)) {
        // The fields are collected apart first, so the frame is drawn only when at least one of
        // them has text.
        QList<RoomTicketLine> customer;
        const std::pair<QString, QString> texts[] = {
            {QStringLiteral("CLIENT : "), trimmedOrEmpty(state.customerName)},
            {QStringLiteral("TEL : "), trimmedOrEmpty(state.customerPhone)},
            {QStringLiteral("NOTE : "), trimmedOrEmpty(state.tableNote)},
        };
        for (const auto &[prefix, value] : texts) {
            if (!value.isEmpty())
                customer.append(line(prefix + value, C::contextInfo, RoomTicketAlign::center));
        }
        if (!customer.isEmpty()) {
            out.append(RoomTicketLine::blank());
            out.append(equalsRule());
            out.append(customer);
            out.append(equalsRule());
        }
    }

    const bool hasSection = !trimmedSection.isEmpty();
    const QString subtitle = hasSection ? trimmedSection : title;
    // A section header is shown whenever it has text. A title must differ from the general
    // "COMMANDE CUISINE", compared exactly, so the same words in other letter case are printed.
    const bool showSubtitle = layout.isVisible(C::subtitle) &&
                              (hasSection || (!title.trimmed().isEmpty() && title != u"COMMANDE CUISINE"));
    if (showSubtitle) {
        out.append(RoomTicketLine::blank());
        if (cancellation)
            out.append(equalsRule());
        out.append(line(subtitle, C::subtitle, RoomTicketAlign::center));
        // This closing rule also serves as the one before the order lines: the check below finds
        // it last and adds no other.
        if (cancellation)
            out.append(equalsRule());
    }

    // The customer block already ends on this rule: a second one under a blank line would
    // frame an empty block.
    if (out.isEmpty() || out.last() != equalsRule()) {
        // Also reached when the layout hid everything above; the ticket then starts with this
        // blank line and the rule.
        out.append(RoomTicketLine::blank());
        out.append(equalsRule(RoomTicketAlign::left));
    }

    // Course titles appear only when there are starters to set apart. Without any, the followers
    // are printed untitled; with starters alone, the call for "SUITES" adds nothing.
    if (!starters.isEmpty()) {
        appendKitchenSection(out, layout, starters, QStringLiteral("ENTREES"), true);
        appendKitchenSection(out, layout, followers, QStringLiteral("SUITES"), true);
    } else {
        appendKitchenSection(out, layout, followers, QString(), false);
    }
    // A ticket without order lines says so instead of ending after the rule, whatever the layout
    // hides.
    if (starters.isEmpty() && followers.isEmpty())
        out.append(line(QStringLiteral("AUCUNE LIGNE CUISINE."), C::itemDetail));

    // Needs both a visible component and a delivery time. The hour goes above the date, each on
    // its own line.
    if (layout.isVisible(C::deliveryHighlight) && state.deliveryAt) {
        out.append(RoomTicketLine::blank());
        out.append(equalsRule());
        out.append(line(QStringLiteral("LIVRAISON ") + state.deliveryAt->toString(QStringLiteral("HH:mm")),
                        C::deliveryHighlight, RoomTicketAlign::center));
        out.append(line(state.deliveryAt->toString(QStringLiteral("dd/MM/yyyy")), C::deliveryHighlight,
                        RoomTicketAlign::center));
    }
    return {out};
}

// Writes one course: its optional title, then its lines by category. An empty list adds nothing,
// not even the title, so callers need not test for it.
void KitchenTicketFormatter::appendKitchenSection(QList<RoomTicketLine> &out, const PrinterTicketLayoutConfig &layout,
                                                  const QList<RoomOrderLine> &lines, const QString &sectionTitle,
                                                  bool withTitle) const
{
    if (lines.isEmpty())
        return;
    if (layout.isVisible(C::sectionHeader) && withTitle && !sectionTitle.trimmed().isEmpty()) {
        out.append(RoomTicketFormatter::line(sectionTitle, RoomTicketAlign::center, layout.sizeFor(C::sectionHeader)));
        out.append(RoomTicketFormatter::ruleLine());
    }

    // QMap orders the categories by their names' code units.
    QMap<QString, QList<RoomOrderLine>> byCategory;
    // Lines of one category keep the order they came in; only the categories are sorted.
    for (const auto &line : lines)
        byCategory[line.resolvedCategoryName()].append(line);

    // Category names are printed from two categories on; a single one has nothing to be told apart
    // from.
    const bool namedCategories = layout.isVisible(C::categoryHeader) && byCategory.size() >= 2;
    for (auto it = byCategory.cbegin(); it != byCategory.cend(); ++it) {
        if (namedCategories) {
            out.append(RoomTicketFormatter::line(it.key(), RoomTicketAlign::left, layout.sizeFor(C::categoryHeader)));
            out.append(RoomTicketFormatter::ruleLine());
        }
        for (const auto &line : it.value()) {
            if (layout.isVisible(C::itemTitle)) {
                // Item titles keep the order's letters; the encoder normalises them.
                const QString title = line.lineType == orders::RoomOrderLineType::productCancellation
                                          ? QStringLiteral("-") + QString::number(line.quantity) +
                                                QStringLiteral(". ") + line.productDisplayName()
                                          : RoomTicketFormatter::buildPrimaryLine(line, QStringLiteral("."));
                out.append({title, RoomTicketAlign::left, layout.sizeFor(C::itemTitle)});
            }
            if (layout.isVisible(C::itemDetail)) {
                for (const auto &detail : RoomTicketFormatter::buildKitchenDetailLines(line, m_includeConstituents)) {
                    // Only the group's title is dropped. The details under it are still printed,
                    // as they follow the itemDetail setting.
                    if (detail.isGroupTitle && !layout.isVisible(C::modificationLine))
                        continue;
                    const auto size = layout.sizeFor(detail.isGroupTitle ? C::modificationLine : C::itemDetail);
                    out.append(RoomTicketFormatter::line(detail.text, RoomTicketAlign::left, size));
                }
            }
            // Added after every order line, even one whose title and details are both hidden.
            out.append(RoomTicketLine::blank());
        }
    }
}

// Builds the notice that asks the kitchen for the following course. Its heading lines are printed
// whatever the layout hides, as only their sizes are read from it; the item titles and details
// still follow the visibility settings.
RoomTicketDocument KitchenTicketFormatter::buildSuiteClaimTicketDocument(const PrinterTicketLayoutConfig &layout,
                                                                         const QList<RoomOrderLine> &lines,
                                                                         const RoomTableState &state) const
{
    const auto centered = [&layout](const QString &text, C sizeOf) {
        return RoomTicketFormatter::line(text, RoomTicketAlign::center, layout.sizeFor(sizeOf));
    };
    // Counts plates, not order lines: quantities 2 and 1 give "3 PLATS". The plural starts at two,
    // so 0 and 1 both read "PLAT".
    qint64 plates = 0;
    for (const auto &line : lines)
        plates += line.quantity;

    QList<RoomTicketLine> out{
        centered(QStringLiteral("RECLAMATION"), C::primaryHeader),
        centered(QStringLiteral("SUITE"), C::primaryHeader),
        RoomTicketLine::blank(),
        centered(kitchenLabel(state).toUpper(), C::subtitle),
        centered(QString::number(state.covers) + QStringLiteral(" couverts"), C::contextInfo),
        centered(QStringLiteral("IMPRIME LE ") + m_formatter.now().toString(QStringLiteral("dd/MM/yyyy HH:mm")),
                 C::contextInfo),
        RoomTicketLine::blank(),
        centered(QStringLiteral("SUITE DE LA COMMANDE"), C::sectionHeader),
        centered(QString::number(plates) + QStringLiteral(" PLAT") + (plates >= 2 ? QStringLiteral("S") : QString()),
                 C::sectionHeader),
        equalsRule(),
    };
    // No title is passed because the heading above already names the course. With no lines, the
    // notice ends at its rule.
    appendKitchenSection(out, layout, lines, QString(), false);
    return {out};
}

} // namespace printing
