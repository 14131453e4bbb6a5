/*
 * Turns sessions, print jobs and cash settings into the maps, lists and texts that the QML views
 * display. The functions keep no state: what they show comes from their arguments, including the
 * current time where a label depends on it. Small helpers each build one section, and
 * ticketDetailView assembles them into the detail of one ticket. Cards, cash rows and summary
 * figures have their own entry points, built on the same formatting. Accents leave here as the
 * integer values of their enum.
 */
#include "ticket_views.h"

#include "features/orders/domain/money.h"
#include "features/orders/domain/room_order_line_display.h"
#include "features/workspace/domain/discount_input.h"
#include "features/workspace/domain/euro_text.h"
#include "features/workspace/domain/related_tickets.h"
#include "features/workspace/domain/ticket_accent.h"
#include "features/workspace/domain/ticket_dates.h"
#include "features/workspace/domain/ticket_detail_controls.h"
#include "features/workspace/domain/ticket_history.h"
#include "features/workspace/domain/ticket_print_jobs.h"
#include "features/workspace/domain/tickets_export.h"

namespace workspace {

namespace {

using orders::RoomTableState;
using printing::PrinterQueuedJob;
using printing::RoomTicketPreviewMode;

// Separates the articles in a card's preview and in its search matches.
const QString kJoin = QStringLiteral("  |  ");

// The glyph standing for an icon name of the workspace.
QString glyph(const QString &icon)
{
    // Built on the first call and shared by later ones. A name missing from the table gives a
    // bullet, so its row still shows a mark.
    static const QHash<QString, QString> glyphs{
        {QStringLiteral("undo"), QStringLiteral("\u21A9")},        {QStringLiteral("local_bar"), QStringLiteral("\U0001F378")},
        {QStringLiteral("restaurant"), QStringLiteral("\U0001F37D")}, {QStringLiteral("receipt"), QStringLiteral("\U0001F4C3")},
        {QStringLiteral("print"), QStringLiteral("\U0001F5A8")},     {QStringLiteral("done"), QStringLiteral("\u2714")},
        {QStringLiteral("pending"), QStringLiteral("\u23F3")},       {QStringLiteral("schedule"), QStringLiteral("\u23F0")},
        {QStringLiteral("error"), QStringLiteral("\u26A0")},        {QStringLiteral("point_of_sale"), QStringLiteral("\U0001F4B6")},
        {QStringLiteral("edit_note"), QStringLiteral("\u270E")},    {QStringLiteral("lock"), QStringLiteral("\U0001F512")},
        {QStringLiteral("update"), QStringLiteral("\u21BB")},       {QStringLiteral("sell"), QStringLiteral("\U0001F3F7")},
        {QStringLiteral("lock_clock"), QStringLiteral("\u23F2")},
    };
    return glyphs.value(icon, QStringLiteral("\u2022"));
}

bool isTakeaway(const RoomTableState &session)
{
    return session.sessionKind == orders::OrderSessionKind::takeaway;
}

// Makes an absent text and a blank one look alike, so callers need a single isEmpty test for both.
QString trimmed(const std::optional<QString> &text)
{
    return text.value_or(QString()).trimmed();
}

// The row shape shared by the figures and the audit lines. Its keys are also the field names given
// to the two figure models in the ticket list, and the audit lines leave the icon empty.
QVariantMap metric(const QString &label, const QString &value, const QString &icon = {})
{
    return {{QStringLiteral("label"), label}, {QStringLiteral("value"), value}, {QStringLiteral("icon"), icon}};
}

QVariantList timelineRows(const RoomTableState &ticket)
{
    QVariantList rows;
    // The rows keep the order in which buildTimelineEntries returns the entries.
    for (const TimelineEntryData &entry : buildTimelineEntries(ticket))
        rows.append(QVariantMap{{QStringLiteral("title"), entry.title},
                                {QStringLiteral("description"), entry.description},
                                {QStringLiteral("icon"), glyph(entry.icon)},
                                {QStringLiteral("accent"), int(entry.accent)},
                                {QStringLiteral("date"), entry.dateLabel}});
    return rows;
}

QVariantList auditRows(const TicketDetailInput &input)
{
    QVariantList rows{metric(QStringLiteral("Session technique"), input.ticket.id),
                      metric(QStringLiteral("Appareil createur"), creatorDeviceAuditLabel(input.ticket.openedOnDeviceId, input.ticket.openedByDeviceId))};
    // The printing devices are known only from the jobs, so a ticket that was never printed has
    // two audit rows instead of three.
    if (!input.jobs.isEmpty())
        rows.append(metric(QStringLiteral("Appareils impression"), uniqueDeviceAuditLabels(input.jobs)));
    return rows;
}

QVariantList relatedRows(const QList<RoomTableState> &related)
{
    QVariantList rows;
    for (const RoomTableState &session : related) {
        // The first date present wins: closing, then last update, then opening. A session closed
        // at 21:00 and updated at 21:30 is shown with 21:00; one still open falls back to its
        // update.
        const MaybeDateTime date = session.closedAt ? session.closedAt : session.updatedAt ? session.updatedAt : session.openedAt;
        rows.append(QVariantMap{{QStringLiteral("id"), session.id},
                                {QStringLiteral("title"), plainSessionTitle(session)},
                                {QStringLiteral("subtitle"),
                                 formatLongDateTime(date) + QStringLiteral(" - ") + formatEuros(session.payableTotal())}});
    }
    return rows;
}

// Gives three rows in a fixed order, whether or not each type was printed. With no bar job, the
// second row reads "Bar - Aucune impression" over "Jamais imprime", with no attempts and a grey
// accent.
QVariantList printSummaryRows(const TicketDetailInput &input)
{
    QVariantList rows;
    const std::pair<QString, RoomTicketPreviewMode> types[] = {{QStringLiteral("Note"), RoomTicketPreviewMode::caisse},
                                                               {QStringLiteral("Bar"), RoomTicketPreviewMode::bar},
                                                               {QStringLiteral("Cuisine"), RoomTicketPreviewMode::cuisine}};
    for (const auto &[type, mode] : types) {
        // Only one job per type, the one picked by latestJobForPreviewMode, decides the row's
        // status, date, device and attempts.
        const std::optional<PrinterQueuedJob> job = latestJobForPreviewMode(input.jobs, mode);
        QVariantMap row;
        row[QStringLiteral("title")] =
            type + QStringLiteral(" - ") + (job ? printJobStatusLabel(*job, input.now) : QStringLiteral("Aucune impression"));
        row[QStringLiteral("subtitle")] = job ? printJobDetailDateLabel(*job, input.now) + QStringLiteral(" - ") +
                                                    formatDeviceAuditLabel(job->deviceId)
                                              : QStringLiteral("Jamais imprime");
        row[QStringLiteral("attempts")] = job ? QStringLiteral("x%1").arg(job->attempts) : QString();
        row[QStringLiteral("accent")] = int(job ? jobStatusAccent(*job, input.now) : TicketAccent::grey);
        rows.append(row);
    }
    return rows;
}

QVariantList historyRows(const TicketDetailInput &input)
{
    QVariantList rows;
    // Shows at most the first eight jobs in the order received: of twelve, the last four are left
    // out.
    for (qsizetype i = 0; i < input.jobs.size() && i < 8; ++i) {
        const PrinterQueuedJob &job = input.jobs[i];
        QStringList details;
        // Device and message each appear only when they are not blank, so the list of details may
        // hold two texts, one or none.
        if (!trimmed(job.deviceId).isEmpty())
            details.append(formatDeviceAuditLabel(job.deviceId));
        if (!trimmed(job.lastMessage).isEmpty())
            details.append(trimmed(job.lastMessage));
        rows.append(QVariantMap{{QStringLiteral("icon"), glyph(ticketKindIcon(job))},
                                {QStringLiteral("accent"), int(jobStatusAccent(job, input.now))},
                                {QStringLiteral("title"), ticketKindLabel(job)},
                                {QStringLiteral("subtitle"), printJobStatusLabel(job, input.now) + QStringLiteral(" - ") +
                                                                 printJobDetailDateLabel(job, input.now)},
                                {QStringLiteral("details"), details},
                                {QStringLiteral("attempts"), QStringLiteral("x%1").arg(job.attempts)}});
    }
    return rows;
}

QString historyTitle(const QList<PrinterQueuedJob> &jobs)
{
    // Counted over all the jobs, not just the eight that historyRows shows, so the title may
    // mention a failure that has no row below it.
    const int failed = failedJobCount(jobs);
    if (failed == 0)
        return QStringLiteral("Historique d'impression");
    return QStringLiteral("Historique d'impression - %1 echec(s)").arg(failed);
}

QVariantList previewLines(const printing::RoomTicketDocument &document)
{
    // Both tables are indexed by the numeric value of line.size, so each needs an entry for every
    // value of that enum, in its order. A size of value 3 gives 18 points and weight 700. A size
    // added to the enum without an entry here would read past the end.
    static const int points[] = {10, 12, 14, 18, 22};
    static const int weights[] = {400, 500, 500, 700, 800};
    QVariantList lines;
    for (const printing::RoomTicketLine &line : document.lines)
        lines.append(QVariantMap{{QStringLiteral("text"), line.text},
                                 {QStringLiteral("centered"), line.align == printing::RoomTicketAlign::center},
                                 {QStringLiteral("points"), points[int(line.size)]},
                                 {QStringLiteral("weight"), weights[int(line.size)]}});
    return lines;
}

QVariantList controlRows(const TicketDetailInput &input)
{
    // The settings decide which payment methods, discount and drawer options detailControls gets
    // to work with; the choice and order of the buttons are made there.
    DetailControlsInput controlsInput{input.ticket, input.previewMode, input.jobs,
                                      input.settings.enabledPaymentMethods(), input.settings.discountsEnabled,
                                      input.settings.cashDrawerEnabled};
    QVariantList rows;
    // The action is sent as the number of its TicketAction. TicketKinds::Action uses the same
    // numbers, which is how a button's value finds its way back through TicketDetail::run.
    for (const DetailControl &control : detailControls(controlsInput))
        rows.append(QVariantMap{{QStringLiteral("action"), int(control.action)},
                                {QStringLiteral("name"), actionName(control.action)},
                                {QStringLiteral("label"), control.label},
                                {QStringLiteral("enabled"), control.enabled}});
    return rows;
}

QVariantList paymentMethodRows(const payment::CashRegisterSettings &settings)
{
    QVariantList rows;
    // The key comes back to TicketDetail::markPaid, which compares it with the enabled methods;
    // the label is only for display.
    for (const payment::CashPaymentMethod &method : settings.enabledPaymentMethods())
        rows.append(QVariantMap{{QStringLiteral("key"), method.key}, {QStringLiteral("label"), method.label}});
    return rows;
}

QVariantList badgeRows(const TicketDetailInput &input)
{
    QVariantList rows;
    // The badges come from the ticket, its jobs and the time together, so the same ticket may show
    // other badges later without having changed.
    for (const TicketStatusEntry &entry : buildPrintStatuses(input.ticket, input.jobs, input.now))
        rows.append(QVariantMap{{QStringLiteral("label"), entry.label},
                                {QStringLiteral("icon"), glyph(entry.icon)},
                                {QStringLiteral("accent"), int(entry.accent)}});
    return rows;
}

QVariantMap discountSheet(const TicketDetailInput &input)
{
    const payment::CashRegisterSettings &settings = input.settings;
    QVariantList chips;
    // The four chips stay in place, and those above the allowed maximum are disabled instead of
    // removed. With a maximum of 15, the chips 5, 10 and 15 are enabled and 20 is not.
    for (const double percent : {5.0, 10.0, 15.0, 20.0})
        chips.append(QVariantMap{{QStringLiteral("label"), discountChipLabel(percent)},
                                 {QStringLiteral("value"), percent},
                                 {QStringLiteral("enabled"), percent <= settings.maxDiscountPercent}});
    // Percentage and amount have separate flags, so the sheet may offer one without the other.
    return {{QStringLiteral("total"), QStringLiteral("Total actuel: ") + formatEuros(input.ticket.payableTotal())},
            {QStringLiteral("percentEnabled"), settings.discountPercentEnabled},
            {QStringLiteral("amountEnabled"), settings.discountAmountEnabled},
            {QStringLiteral("percentHint"), discountPercentHint(settings.maxDiscountPercent)},
            {QStringLiteral("chips"), chips}};
}

} // namespace

// The lines depend on the kind of session. A takeaway shows its phone, delivery and note, each
// only if it has one, so the list may be empty. Any other session shows just its covers, and its
// table note does not appear.
QStringList cardSubtitleLines(const RoomTableState &session)
{
    QStringList lines;
    const bool takeaway = isTakeaway(session);
    if (takeaway && !trimmed(session.customerPhone).isEmpty())
        lines.append(QStringLiteral("Tel : ") + trimmed(session.customerPhone));
    // The outer trim removes the space left at the end when there is no time label.
    if (takeaway && session.deliveryAt)
        lines.append((QStringLiteral("Livraison : ") + session.deliveryDateLabel().value_or(QString()) +
                      QLatin1Char(' ') + session.deliveryTimeLabel().value_or(QString()))
                         .trimmed());
    if (!takeaway)
        lines.append(QStringLiteral("Couverts : %1").arg(session.covers));
    if (takeaway && !trimmed(session.tableNote).isEmpty())
        lines.append(QStringLiteral("Note : ") + trimmed(session.tableNote));
    return lines;
}

// Lists up to three order lines that match the search, so a card can say why it was found. The
// test ignores case and looks in the name and the note. Searching " THON " finds two "Pizza" with
// the note "sans thon" and gives "2 x Pizza (sans thon)".
QStringList matchingArticles(const RoomTableState &session, const QString &searchText)
{
    const QString query = searchText.trimmed().toLower();
    QStringList matches;
    // An empty text is contained in every string, so without this exit a blank search would match
    // the first lines of the order.
    if (query.isEmpty())
        return matches;
    for (const orders::RoomOrderLine &line : session.lines) {
        const QString name = line.displayName();
        // Name and note are joined with a space before the test, so a search may also run from the
        // end of the name into the note.
        if (!(name + QLatin1Char(' ') + line.note.value_or(QString())).toLower().contains(query))
            continue;
        // The name is filled in last, so a percent sign followed by a digit in it is not taken for
        // a place to fill.
        QString match = QStringLiteral("%1 x %2").arg(line.quantity).arg(name);
        if (!trimmed(line.note).isEmpty())
            match += QStringLiteral(" (") + trimmed(line.note) + QLatin1Char(')');
        matches.append(match);
        // Three matches are enough for a card; the remaining lines are not looked at.
        if (matches.size() == 3)
            break;
    }
    return matches;
}

QString ticketLinesPreview(const RoomTableState &session)
{
    // The same article added in several rounds is one line of the summary, as on the order page.
    const QList<orders::RoomOrderLine> grouped = orders::groupRoomOrderLinesForDisplay(session.lines);
    QStringList parts;
    // The first three groups are shown, and nothing marks that more follow. Two rounds of the same
    // article that are grouped take one of the three places, with the quantity of the group.
    for (qsizetype i = 0; i < grouped.size() && i < 3; ++i)
        parts.append(QStringLiteral("%1 x %2").arg(grouped[i].quantity).arg(grouped[i].displayName()));
    return parts.join(kJoin);
}

// Builds the map of one card. The status text and its accent both follow isPaid, so they cannot
// disagree. The line count is that of the session's own lines, before grouping, so it can be
// higher than the number of articles in the preview.
QVariantMap ticketCardView(const RoomTableState &session, const QList<PrinterQueuedJob> &jobs,
                           const std::optional<QString> &suffix, const QString &searchText, const QDateTime &now)
{
    // A scheduled print takes over the badge: its time replaces "Emporter" or "Salle", and
    // badgeTakeaway turns false even for a takeaway. Without one, productionText is empty and the
    // badge names the kind of session.
    const std::optional<QDateTime> production = nextScheduledPrintAt(jobs, now);
    const QStringList matches = matchingArticles(session, searchText);
    QVariantMap card{
        {QStringLiteral("id"), session.id},
        {QStringLiteral("title"), sessionTitleWithSuffix(session, suffix)},
        {QStringLiteral("dateTime"), formatShortDateTime(session.closedAt)},
        {QStringLiteral("subtitleLines"), cardSubtitleLines(session)},
        {QStringLiteral("linesPreview"), ticketLinesPreview(session)},
        {QStringLiteral("matches"),
         matches.isEmpty() ? QString() : QStringLiteral("Correspondance article : ") + matches.join(kJoin)},
        {QStringLiteral("linesCount"), QStringLiteral("%1 ligne(s)").arg(session.lines.size())},
        {QStringLiteral("paid"), session.isPaid},
        {QStringLiteral("statusText"), session.isPaid ? QStringLiteral("Regle") : QStringLiteral("Non regle")},
        {QStringLiteral("statusAccent"), int(session.isPaid ? TicketAccent::green : TicketAccent::amber)},
        {QStringLiteral("serviceText"), serviceLabel(session.serviceKey)},
        {QStringLiteral("productionText"),
         production ? QStringLiteral("Production ") + formatShortDateTime(production) : QString()},
        {QStringLiteral("badgeText"), production ? formatShortDateTime(production)
                                      : isTakeaway(session) ? QStringLiteral("Emporter")
                                                            : QStringLiteral("Salle")},
        {QStringLiteral("badgeScheduled"), production.has_value()},
        {QStringLiteral("badgeTakeaway"), !production && isTakeaway(session)},
        {QStringLiteral("total"), formatEuros(session.payableTotal())},
    };
    return card;
}

// The date comes from sessionMoment, whereas a card shows only the closing date.
QVariantMap cashRowView(const RoomTableState &session, const std::optional<QString> &suffix)
{
    return {{QStringLiteral("id"), session.id},
            {QStringLiteral("title"), sessionTitleWithSuffix(session, suffix)},
            {QStringLiteral("date"), formatShortDateTime(sessionMoment(session))},
            {QStringLiteral("amount"), formatEuros(session.payableTotal())},
            {QStringLiteral("paid"), session.isPaid}};
}

QVariantList summaryMetrics(const TicketSummary &s)
{
    const auto count = [](int value) { return QString::number(value); };
    // The order is relied on elsewhere: cashHeaderChips picks figures by their place in this list,
    // counted from 0. A figure inserted or moved here shifts those places, so the indexes there
    // have to be changed as well.
    return {metric(QStringLiteral("Sessions"), count(s.sessions), QStringLiteral("\U0001F4C3")),
            metric(QStringLiteral("Salle"), count(s.room), QStringLiteral("\U0001F37D")),
            metric(QStringLiteral("Emporter"), count(s.takeaway), QStringLiteral("\U0001F6CD")),
            metric(QStringLiteral("Regles"), count(s.paid), QStringLiteral("\U0001F4B3")),
            metric(QStringLiteral("Non regles"), count(s.unpaid), QStringLiteral("\u23F3")),
            metric(QStringLiteral("Couvert"), formatEuros(s.covered), QStringLiteral("\u2714")),
            metric(QStringLiteral("Encaisse reel"), formatEuros(s.actualCollected), QStringLiteral("\U0001F4B6")),
            metric(QStringLiteral("Sur compte"), formatEuros(s.onAccount), QStringLiteral("\U0001F45B")),
            metric(QStringLiteral("A encaisser"), formatEuros(s.toCollect), QStringLiteral("\U0001F4B8")),
            metric(QStringLiteral("Especes"), formatEuros(s.cash), QStringLiteral("\U0001F4B5")),
            metric(QStringLiteral("Carte"), formatEuros(s.card), QStringLiteral("\U0001F4B3")),
            metric(QStringLiteral("Mixte"), formatEuros(s.mixed), QStringLiteral("\U0001F45B")),
            metric(QStringLiteral("Autre"), formatEuros(s.other), QStringLiteral("\u25A6")),
            metric(QStringLiteral("Ticket moyen"), formatEuros(s.averageTicket), QStringLiteral("\U0001F4C8")),
            metric(QStringLiteral("Total"), formatEuros(s.total), QStringLiteral("\U0001F4B0"))};
}

QVariantList quickStatsChips(const TicketSummary &s)
{
    // The label stays empty because number and wording form one text in the value: twelve sessions
    // give "12 tickets".
    return {metric(QString(), QString::number(s.sessions) + QStringLiteral(" tickets"), QStringLiteral("\U0001F4C3")),
            metric(QString(), formatEuros(s.toCollect) + QStringLiteral(" a encaisser"), QStringLiteral("\U0001F4B8")),
            metric(QString(), QString::number(s.paid) + QStringLiteral(" regles"), QStringLiteral("\U0001F4B3")),
            metric(QString(), QString::number(s.unpaid) + QStringLiteral(" non regles"), QStringLiteral("\u23F3"))};
}

QVariantList cashHeaderChips(const TicketSummary &s)
{
    // Sessions, to collect, paid, unpaid, covered, collected, on account, total.
    const QVariantList metrics = summaryMetrics(s);
    QVariantList chips;
    // The places refer to the list returned by summaryMetrics: 8 is "A encaisser", moved up to
    // second position, and 14 is "Total", the last of the fifteen. A place beyond the end would be
    // an invalid access.
    for (const int index : {0, 8, 3, 4, 5, 6, 7, 14})
        chips.append(metrics[index]);
    return chips;
}

QStringList cashTotalsTexts(const TicketSummary &s)
{
    // These are complete texts rather than label and value pairs, so twelve sessions give
    // "Tickets: 12".
    return {QStringLiteral("A encaisser: ") + formatEuros(s.toCollect),
            QStringLiteral("Couvert: ") + formatEuros(s.covered),
            QStringLiteral("Encaisse reel: ") + formatEuros(s.actualCollected),
            QStringLiteral("Sur compte: ") + formatEuros(s.onAccount),
            QStringLiteral("Total: ") + formatEuros(s.total),
            QStringLiteral("Tickets: %1").arg(s.sessions)};
}

QString emptyTicketsText(bool hasSessions, bool filtersActive)
{
    // Having no sessions at all is reported first, whatever the filters are, since changing them
    // would not bring any ticket up.
    if (!hasSessions)
        return QStringLiteral("Aucune session encaissee pour le moment.");
    return filtersActive ? QStringLiteral("Aucune session ne correspond a la recherche ou au filtre.")
                         : QStringLiteral("Aucune session visible.");
}

// Assembles the whole detail as one map of plain values, a snapshot that does not follow later
// changes to the ticket. A sheet can therefore keep it while open, and newer data needs another
// call.
QVariantMap ticketDetailView(const TicketDetailInput &input)
{
    const RoomTableState &ticket = input.ticket;
    QVariantMap view;
    view[QStringLiteral("id")] = ticket.id;
    view[QStringLiteral("title")] = sessionTitleWithSuffix(ticket, input.suffix);
    view[QStringLiteral("paid")] = ticket.isPaid;
    view[QStringLiteral("mainChips")] = detailMainChips(ticket);
    view[QStringLiteral("dateChips")] = detailDateChips(ticket);
    view[QStringLiteral("vatChips")] = detailVatChips(ticket);
    view[QStringLiteral("badges")] = badgeRows(input);
    view[QStringLiteral("previewMode")] = int(input.previewMode);
    view[QStringLiteral("timeline")] = timelineRows(ticket);
    view[QStringLiteral("audit")] = auditRows(input);
    view[QStringLiteral("related")] = relatedRows(input.related);
    view[QStringLiteral("hasJobs")] = !input.jobs.isEmpty();
    // Without jobs the summary is left empty, because printSummaryRows would otherwise return
    // three rows that all say nothing was printed.
    view[QStringLiteral("printSummary")] = input.jobs.isEmpty() ? QVariantList() : printSummaryRows(input);
    view[QStringLiteral("historyTitle")] = historyTitle(input.jobs);
    view[QStringLiteral("history")] = historyRows(input);
    // Title and lines have to describe the same mode: the caller must have built input.preview for
    // input.previewMode, as TicketDetail::detailOf does.
    view[QStringLiteral("previewTitle")] = previewTitle(input.previewMode);
    view[QStringLiteral("previewLines")] = previewLines(input.preview);
    view[QStringLiteral("controls")] = controlRows(input);
    view[QStringLiteral("paymentMethods")] = paymentMethodRows(input.settings);
    // Filled in even when discounts are disabled; discountsEnabled is passed only to the controls.
    view[QStringLiteral("discount")] = discountSheet(input);
    return view;
}

} // namespace workspace
