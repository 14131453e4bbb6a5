/*
 * Compares what the devices' ledgers recorded with the stored sessions, the tickets the printers
 * received and the devices' caches, and fills a report with invariants, fault counts and
 * latencies. Product names carry a token, which is what ties a stored line or a ledger entry to
 * the text of a ticket. checkEvening indexes the sessions and ledgers first, then reads the
 * tickets once; the print check and the send timings both work from that result. RushReport::holds
 * gives the verdict and RushReport::table the text to read.
 */
#include "checker.h"

#include "tests/features/printing/support/escpos_decoder.h"

#include <QHash>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace rush {

namespace {

using orders::RoomOrderLine;
using orders::RoomTableState;

// Opens a new check in the report. The reference is good only until the next call, whose append
// may move the list's elements, so finish one check before opening another.
RushReport::Invariant &invariant(RushReport &report, const QString &name)
{
    report.invariants.append({name, 0, {}});
    return report.invariants.last();
}

// Violations past 2000 are dropped, so the number in the table stops there. The verdict does not
// change, since holds() asks only whether the list is empty.
void fail(RushReport::Invariant &check, const QString &violation)
{
    // The table shows a few; the count says how many.
    if (check.violations.size() < 2000)
        check.violations.append(violation);
}

// Gives the first token in a name, for example k3n12z for "Soupe k3n12z", or an empty string when
// there is none. The pattern matches lower case only.
QString tokenOf(const QString &name)
{
    static const QRegularExpression token(QStringLiteral("k\\d+n\\d+z"));
    return token.match(name).captured(0);
}

// The bar wins when a line has several roles; a line without that role is expected in the kitchen.
// The names returned here are compared with ReceivedTicket::printer, so both must use the same
// words.
QString printerOf(const RoomOrderLine &line)
{
    return line.printerRoles.contains(QStringLiteral("bar")) ? QStringLiteral("bar") : QStringLiteral("cuisine");
}

// Nearest-rank percentile: the value at rank ceil(n * share), counted from one. With 10 values, a
// share of 0.5 reads index 4 and 0.99 reads index 9. The list is taken by value because it gets
// sorted; an empty one gives 0.
double percentile(QList<double> values, double share)
{
    if (values.isEmpty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const auto index = std::min<qsizetype>(values.size() - 1, qsizetype(std::ceil(values.size() * share)) - 1);
    // A share of 0 would otherwise give index -1.
    return values.at(std::max<qsizetype>(index, 0));
}

// What came out on paper, by token and then by printer. A ticket adds one time for each distinct
// token it holds, so the length of a list is the number of copies. The tickets counted in
// resetAfterTaking are also in complete.
struct PrintedTokens {
    // Token -> printer -> complete tickets holding it (their last byte times).
    QHash<QString, QHash<QString, QList<qint64>>> complete;
    // Token -> printer -> tickets taken then reset.
    QHash<QString, QHash<QString, int>> resetAfterTaking;
};

// Indexes the readable tickets by the tokens they hold, and records in `whole` how many were
// examined and which could not be read.
PrintedTokens readTickets(const QList<ReceivedTicket> &tickets, RushReport::Invariant &whole)
{
    static const QRegularExpression token(QStringLiteral("k\\d+n\\d+z"));
    PrintedTokens printed;
    for (const ReceivedTicket &ticket : tickets) {
        // A torn ticket is skipped before the count, so it is neither a violation nor a copy.
        if (ticket.torn)
            continue;
        ++whole.checked;
        const auto text = ticketText(ticket.bytes);
        if (!text) {
            fail(whole, QStringLiteral("%1: ticket illisible ou coupe (%2 octets)").arg(ticket.printer).arg(ticket.bytes.size()));
            continue;
        }
        // A set, because a ticket that names a token twice is still one copy; counting each match
        // would look like a repeated print.
        QSet<QString> seen;
        for (auto match = token.globalMatch(*text); match.hasNext();)
            seen.insert(match.next().captured(0));
        for (const QString &found : seen) {
            printed.complete[found][ticket.printer].append(ticket.lastByteAt);
            if (ticket.resetAfterTaking)
                ++printed.resetAfterTaking[found][ticket.printer];
        }
    }
    return printed;
}

// A run of an hour or more also reports its first and last 20 minutes apart: what grows
// with the evening shows as the gap between the two.
void addEdgeWindows(QList<std::pair<qint64, double>> timed, const QString &name, RushReport &report)
{
    constexpr qint64 window = 20 * 60 * 1000;
    if (timed.isEmpty())
        return;
    // The list is a copy, so it can be sorted here without touching the caller's order.
    std::sort(timed.begin(), timed.end());
    const qint64 first = timed.first().first;
    const qint64 last = timed.last().first;
    // Below three windows, which is one hour, nothing is added. From there on the first and last
    // windows cannot overlap, so the else below never hides a value from the second one.
    if (last - first < 3 * window)
        return;
    // With presses from minute 0 to minute 90, those before minute 20 go to the first window and
    // those after minute 70 to the last. The ones between, both limits included, are left out.
    for (const auto &[at, ms] : timed) {
        if (at < first + window)
            report.latencies[name + QStringLiteral(" (20 premieres min)")].append(ms);
        else if (at > last - window)
            report.latencies[name + QStringLiteral(" (20 dernieres min)")].append(ms);
    }
}

// Each "Envoyer" of the ledgers: its acknowledgement, and the last byte of the ticket
// holding its lines (the first complete copy of each line after the press).
QList<TimedSend> timedSends(const QList<QList<QJsonObject>> &ledgers, const QHash<QString, QString> &tokenOfLine,
                            const PrintedTokens &printed)
{
    QList<TimedSend> sends;
    for (const auto &ledger : ledgers) {
        for (const QJsonObject &entry : ledger) {
            if (entry.value(QStringLiteral("a")).toString() != QLatin1String("send"))
                continue;
            // Times are JSON numbers, thus doubles, which hold whole milliseconds exactly up to
            // 2^53.
            const qint64 started = qint64(entry.value(QStringLiteral("started")).toDouble());
            qint64 last = 0;
            for (const auto id : entry.value(QStringLiteral("confirmed")).toArray()) {
                // The earliest complete copy of this line on any printer, at or after the press; 0
                // means none was found. A copy from before the press cannot come from this send.
                qint64 first = 0;
                for (const auto &times : printed.complete.value(tokenOfLine.value(id.toString())))
                    for (qint64 at : times)
                        if (at >= started && (first == 0 || at < first))
                            first = at;
                // A send is finished when its slowest line is out. Pressed at 1000, with lines
                // first printed at 1800 and 2500, it took 1500 ms. A line without a copy leaves
                // the maximum as it was.
                last = std::max(last, first);
            }
            // The -1 marks a send with no confirmed line found on paper. Readers must leave out
            // negative values, or these sends would pass for very fast ones.
            sends.append({started, entry.value(QStringLiteral("at")).toDouble() - double(started),
                          last >= started && last > 0 ? double(last - started) : -1.0});
        }
    }
    // checkEvening relies on this order when it takes the first send as the start of the evening.
    std::sort(sends.begin(), sends.end(), [](const TimedSend &a, const TimedSend &b) { return a.pressedAt < b.pressedAt; });
    return sends;
}

} // namespace

// A device killed in the moment between a printer taking a ticket and the device recording
// it cannot know the ticket is out: once its claim lapses (45 s), the job is printed again.
// The moment starts a second before the copy's last byte: the printer still reads what a
// device killed at once had sent.
int killsRightAfter(const QList<qint64> &copies, const QList<qint64> &kills)
{
    // Both ends of the window are included: for a copy at 100000, kills from 99000 to 103000
    // count.
    constexpr qint64 sentBeforeMs = 1000;
    constexpr qint64 recordWindowMs = 3000;
    int excused = 0;
    // Kills are counted, not copies: one kill close to two copies excuses a single repeat.
    for (const qint64 kill : kills)
        if (std::any_of(copies.begin(), copies.end(),
                        [kill](qint64 at) { return kill >= at - sentBeforeMs && kill - at <= recordWindowMs; }))
            ++excused;
    return excused;
}

// Gives the ticket's text in lower case, so that tokens printed in capitals still match the
// pattern. Nothing is returned when the bytes do not decode, hold no command or do not end with GS
// V, the paper cut: without the cut at its end, a ticket does not count as whole.
std::optional<QString> ticketText(const QByteArray &bytes)
{
    const printingtest::EscPosDecoding decoding = printingtest::decodeEscPos(bytes);
    if (decoding.error || decoding.commands.isEmpty() || !decoding.commands.last().startsWith(QStringLiteral("GS V")))
        return std::nullopt;
    QString text;
    // Each TEXT command becomes a line of its own, so a token is found only when a single command
    // prints all of it. The 5 is the length of the prefix "TEXT ".
    for (const QString &command : decoding.commands)
        if (command.startsWith(QStringLiteral("TEXT ")))
            text += command.mid(5).toLower() + QLatin1Char('\n');
    // Some tickets print names in capitals.
    return text;
}

// Only violations decide; faults and latencies are reported but not judged. A report without any
// invariant also holds, so ask after checkEvening has run.
bool RushReport::holds() const
{
    return std::all_of(invariants.begin(), invariants.end(), [](const Invariant &i) { return i.violations.isEmpty(); });
}

// Fixed-width text. A negative field width aligns to the left and a positive one to the right, so
// the widths in a heading must match those of its rows.
QString RushReport::table() const
{
    QString out;
    out += QStringLiteral("%1 %2\n").arg(QStringLiteral("action"), -24).arg(QStringLiteral("nombre"), 8);
    for (auto it = actions.begin(); it != actions.end(); ++it)
        out += QStringLiteral("%1 %2\n").arg(it.key(), -24).arg(it.value(), 8);
    out += QStringLiteral("\n%1 %2\n").arg(QStringLiteral("panne"), -24).arg(QStringLiteral("nombre"), 8);
    for (auto it = faults.begin(); it != faults.end(); ++it)
        out += QStringLiteral("%1 %2\n").arg(it.key(), -24).arg(it.value(), 8);
    out += QStringLiteral("\n%1 %2 %3 %4\n")
               .arg(QStringLiteral("duree (ms)"), -24)
               .arg(QStringLiteral("n"), 8)
               .arg(QStringLiteral("p50"), 8)
               .arg(QStringLiteral("p99"), 8);
    for (auto it = latencies.begin(); it != latencies.end(); ++it)
        out += QStringLiteral("%1 %2 %3 %4\n")
                   .arg(it.key(), -24)
                   .arg(it.value().size(), 8)
                   .arg(percentile(it.value(), 0.5), 8, 'f', 0)
                   .arg(percentile(it.value(), 0.99), 8, 'f', 0);
    if (!slices.isEmpty())
        out += QLatin1Char('\n') + slices;
    out += QStringLiteral("\n%1 %2 %3\n").arg(QStringLiteral("invariant"), -44).arg(QStringLiteral("verifies"), 9).arg(QStringLiteral("ecarts"), 7);
    for (const Invariant &check : invariants) {
        out += QStringLiteral("%1 %2 %3 %4\n")
                   .arg(check.name, -44)
                   .arg(check.checked, 9)
                   .arg(check.violations.size(), 7)
                   .arg(check.violations.isEmpty() ? QStringLiteral("ok") : QStringLiteral("ECHEC"));
        // At most eight violations are spelled out for each invariant, to keep the table readable
        // when one cause breaks thousands of lines.
        for (qsizetype i = 0; i < std::min<qsizetype>(check.violations.size(), 8); ++i)
            out += QStringLiteral("    - ") + check.violations.at(i) + QLatin1Char('\n');
    }
    return out;
}

// Adds to the report's action counts and latencies without clearing them, so each evening needs a
// fresh report.
void checkEvening(const RushEvidence &evidence, RushReport &report)
{
    // The sessions that hold lines: a merged source handed its lines over.
    QHash<QString, QList<const RoomOrderLine *>> linesById;
    // Both maps hold pointers into evidence.stored, which must stay unchanged while they are in
    // use.
    QHash<QString, const RoomTableState *> sessions;
    for (const RoomTableState &session : evidence.stored) {
        // Merged sessions are kept in this map, since a ledger or a cache may still name one; only
        // their lines are left out below.
        sessions.insert(session.id, &session);
        if (session.mergedIntoTableId)
            continue;
        for (const RoomOrderLine &line : session.lines)
            linesById[line.id].append(&line);
    }

    // Collected in one pass over the ledgers for the checks further down: the token of each added
    // line, the sessions reported closed, and how often each payment was acknowledged.
    QHash<QString, QString> tokenOfLine;
    QSet<QString> closedByLedger;
    QHash<QString, int> acknowledgedPayments;
    for (const auto &ledger : evidence.ledgers) {
        for (const QJsonObject &entry : ledger) {
            const QString action = entry.value(QStringLiteral("a")).toString();
            ++report.actions[action];
            // An entry without a duration still counts as an action but adds no latency.
            if (entry.contains(QStringLiteral("ms")))
                report.latencies[action].append(entry.value(QStringLiteral("ms")).toDouble());
            if (action == QLatin1String("add"))
                tokenOfLine.insert(entry.value(QStringLiteral("line")).toString(),
                                   tokenOf(entry.value(QStringLiteral("name")).toString()));
            else if (action == QLatin1String("close"))
                closedByLedger.insert(entry.value(QStringLiteral("t")).toString());
            else if (action == QLatin1String("pay"))
                ++acknowledgedPayments[entry.value(QStringLiteral("payment")).toString()];
        }
    }

    auto &acknowledged = invariant(report, QStringLiteral("ligne acquittee presente une fois"));
    for (const auto &ledger : evidence.ledgers) {
        for (const QJsonObject &entry : ledger) {
            if (entry.value(QStringLiteral("a")).toString() != QLatin1String("add"))
                continue;
            ++acknowledged.checked;
            const QString id = entry.value(QStringLiteral("line")).toString();
            const auto found = linesById.value(id);
            // Zero means the line was lost, two or more that it was duplicated. The quantity is
            // compared only when there is exactly one stored line to compare with.
            if (found.size() != 1)
                fail(acknowledged, QStringLiteral("ligne %1 (%2) trouvee %3 fois")
                                       .arg(id, entry.value(QStringLiteral("name")).toString())
                                       .arg(found.size()));
            else if (found.first()->quantity != qint64(entry.value(QStringLiteral("qty")).toDouble()))
                fail(acknowledged, QStringLiteral("ligne %1: quantite %2 au lieu de %3")
                                       .arg(id)
                                       .arg(found.first()->quantity)
                                       .arg(entry.value(QStringLiteral("qty")).toDouble()));
        }
    }

    auto &whole = invariant(report, QStringLiteral("ticket complet et lisible"));
    const PrintedTokens printed = readTickets(evidence.tickets, whole);

    // Paper shows names, not line ids, so tickets are counted by token and printer. Each stored
    // line that is no longer pending and needs a production print adds one expected ticket: two
    // such lines with the same token on the same printer call for two.
    auto &once = invariant(report, QStringLiteral("ligne envoyee sur un seul ticket"));
    int duplicatesAfterReset = 0;
    int duplicatesAfterKill = 0;
    QHash<QString, QHash<QString, int>> expected;
    QHash<QString, QStringList> kinds;
    for (auto it = linesById.begin(); it != linesById.end(); ++it) {
        for (const RoomOrderLine *line : it.value()) {
            // Used only in the failure message, to show the type and send status of the stored
            // lines behind a token.
            kinds[tokenOf(line->name)].append(QStringLiteral("%1/%2").arg(int(line->lineType)).arg(int(line->sendStatus)));
            if (line->sendStatus != orders::RoomLineSendStatus::pending && line->requiresProductionPrint())
                ++expected[tokenOf(line->name)][printerOf(*line)];
        }
    }
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        // Lines whose name has no token cannot be found on a ticket, so they are not checked.
        if (it.key().isEmpty())
            continue;
        for (auto role = it.value().begin(); role != it.value().end(); ++role) {
            ++once.checked;
            const int found = int(printed.complete.value(it.key()).value(role.key()).size());
            const int resets = printed.resetAfterTaking.value(it.key()).value(role.key());
            const int kills = killsRightAfter(printed.complete.value(it.key()).value(role.key()), evidence.deviceKills);
            // Surplus copies are set against resets first, then against resets and kills together.
            // With 1 ticket due, 3 found, 1 reset and 1 kill, the surplus of 2 exceeds the resets
            // but not the sum, so both copies count as repeats after a kill. Too few copies are
            // never excused.
            if (found > role.value() && found - role.value() <= resets)
                duplicatesAfterReset += found - role.value();
            else if (found > role.value() && found - role.value() <= resets + kills)
                duplicatesAfterKill += found - role.value();
            else if (found != role.value())
                fail(once, QStringLiteral("%1: %2 ticket(s) %3 au lieu de %4 (lignes type/etat: %5)")
                               .arg(it.key())
                               .arg(found)
                               .arg(role.key())
                               .arg(role.value())
                               .arg(kinds.value(it.key()).join(QLatin1Char(' '))));
        }
    }
    // The loop above starts from what was due and cannot see a token on a printer where nothing
    // was due; this one starts from the paper.
    for (auto it = printed.complete.begin(); it != printed.complete.end(); ++it)
        for (auto role = it.value().begin(); role != it.value().end(); ++role)
            if (!expected.value(it.key()).contains(role.key()))
                fail(once, QStringLiteral("%1: imprime sur %2 sans y etre envoye").arg(it.key(), role.key()));
    // Excused repeats are listed among the faults, so they stay visible without failing the run.
    report.faults[QStringLiteral("ticket repete apres reset")] = duplicatesAfterReset;
    report.faults[QStringLiteral("ticket repete apres arret")] = duplicatesAfterKill;
    // Cut short by a reset: a part on paper, never counted as printed; the line needs a whole ticket.
    report.faults[QStringLiteral("ticket coupe par reset")] =
        int(std::count_if(evidence.tickets.begin(), evidence.tickets.end(), [](const ReceivedTicket &t) { return t.torn; }));

    auto &drained = invariant(report, QStringLiteral("aucune ligne en attente apres vidage"));
    // Goes through the lines the ledgers added. One missing from the store gives an empty list
    // here and is reported by the first check instead.
    for (auto it = tokenOfLine.begin(); it != tokenOfLine.end(); ++it) {
        for (const RoomOrderLine *line : linesById.value(it.key())) {
            ++drained.checked;
            if (line->sendStatus == orders::RoomLineSendStatus::pending)
                fail(drained, QStringLiteral("ligne %1 (%2) jamais envoyee").arg(it.key(), line->name));
        }
    }

    auto &paid = invariant(report, QStringLiteral("session close: paiements = total a payer"));
    QHash<QString, int> storedPayments;
    int overpaidAfterCancellation = 0;
    for (const RoomTableState &session : evidence.stored) {
        // Counted before the filter below, so that open and merged sessions are included: the
        // duplicate check further down needs the payments of the whole store.
        for (const auto &payment : session.payments)
            ++storedPayments[payment.id];
        if (!session.isClosed || session.mergedIntoTableId)
            continue;
        ++paid.checked;
        double sum = 0.0;
        for (const auto &payment : session.payments)
            sum += payment.sanitizedAmount();
        // A payment is capped at what remains, so only a line cancelled after it can leave a
        // session paid beyond its total; such a session closes (the excess is the guest's due).
        double cancelled = 0.0;
        // The absolute value makes the sum independent of the sign a cancellation's total carries.
        for (const auto &line : session.lines)
            if (line.lineType == orders::RoomOrderLineType::productCancellation)
                cancelled += std::abs(line.total());
        // The tolerance is just over one cent, so a one-cent difference passes despite
        // floating-point rounding. With 20.00 to pay, 30.00 paid and 10.00 cancelled, the excess
        // of 10.00 is explained and counted as a fault; 35.00 paid would be a violation.
        const double excess = sum - session.payableTotal();
        if (excess > 0.011 && excess <= cancelled + 0.011)
            ++overpaidAfterCancellation;
        else if (std::abs(excess) > 0.011)
            fail(paid, QStringLiteral("%1: paye %2, a payer %3").arg(session.id).arg(sum, 0, 'f', 2).arg(session.payableTotal(), 0, 'f', 2));
    }
    report.faults[QStringLiteral("trop percu apres annulation")] = overpaidAfterCancellation;
    // A close recorded by a device must show in the store. A session that is absent fails in the
    // same way as one still open.
    for (const QString &table : closedByLedger) {
        const RoomTableState *session = sessions.value(table);
        if (!session || !session->isClosed)
            fail(paid, QStringLiteral("%1: fermeture acquittee mais session ouverte").arg(table));
    }

    auto &payments = invariant(report, QStringLiteral("paiement enregistre une fois"));
    // An acknowledged payment must be stored exactly once, so this loop catches losses as well as
    // duplicates.
    for (auto it = acknowledgedPayments.begin(); it != acknowledgedPayments.end(); ++it) {
        ++payments.checked;
        if (storedPayments.value(it.key()) != 1)
            fail(payments, QStringLiteral("paiement %1 stocke %2 fois").arg(it.key()).arg(storedPayments.value(it.key())));
    }
    // Covers payments that no ledger acknowledged: being stored once is accepted, twice is not. An
    // acknowledged payment stored twice is reported by both loops.
    for (auto it = storedPayments.begin(); it != storedPayments.end(); ++it)
        if (it.value() > 1)
            fail(payments, QStringLiteral("paiement %1 stocke %2 fois").arg(it.key()).arg(it.value()));

    // Runs from the caches to the server only, so a session that a device does not hold is no
    // violation.
    auto &caches = invariant(report, QStringLiteral("cache de l'appareil = serveur"));
    for (const auto &cache : evidence.caches) {
        for (const QJsonObject &table : cache) {
            ++caches.checked;
            const QString id = table.value(QStringLiteral("t")).toString();
            const RoomTableState *session = sessions.value(id);
            if (!session)
                fail(caches, QStringLiteral("%1: inconnu du serveur").arg(id));
            else if (session->revision != qint64(table.value(QStringLiteral("revision")).toDouble())
                     || session->lines.size() != qsizetype(table.value(QStringLiteral("lines")).toDouble())
                     || session->isClosed != table.value(QStringLiteral("closed")).toBool())
                fail(caches, QStringLiteral("%1: revision %2 sur l'appareil, %3 sur le serveur")
                                 .arg(id)
                                 .arg(table.value(QStringLiteral("revision")).toDouble())
                                 .arg(session->revision));
        }
    }

    const QList<TimedSend> sends = timedSends(evidence.ledgers, tokenOfLine, printed);
    QList<std::pair<qint64, double>> sendsByTime;
    for (const TimedSend &send : sends) {
        // Sends not found on paper would pull the percentiles down; the slice table still counts
        // them.
        if (send.toLastByteMs < 0)
            continue;
        report.latencies[QStringLiteral("send-to-last-byte")].append(send.toLastByteMs);
        sendsByTime.append({send.pressedAt, send.toLastByteMs});
    }
    addEdgeWindows(sendsByTime, QStringLiteral("send-to-last-byte"), report);
    // Without a recorded start, the slices begin at the earliest press.
    if (!sends.isEmpty())
        report.slices = sliceTable(sends, evidence.startedAt > 0 ? evidence.startedAt : sends.first().pressedAt);
}

// The same timing for a caller that has only ledgers and tickets: the token of each line is
// rebuilt here from the "add" entries.
QList<TimedSend> timedSends(const QList<QList<QJsonObject>> &ledgers, const QList<ReceivedTicket> &tickets)
{
    QHash<QString, QString> tokenOfLine;
    for (const auto &ledger : ledgers)
        for (const QJsonObject &entry : ledger)
            if (entry.value(QStringLiteral("a")).toString() == QLatin1String("add"))
                tokenOfLine.insert(entry.value(QStringLiteral("line")).toString(),
                                   tokenOf(entry.value(QStringLiteral("name")).toString()));
    // readTickets needs a check to write to; the result is dropped, and unreadable tickets simply
    // give no times.
    RushReport::Invariant unused;
    return timedSends(ledgers, tokenOfLine, readTickets(tickets, unused));
}

// One row per slice of time in which something was sent; the ordered maps keep the rows
// chronological, and a slice without sends has no row. sliceMillis must not be zero, and the
// labels are exact only for whole minutes.
QString sliceTable(const QList<TimedSend> &sends, qint64 startedAt, qint64 sliceMillis)
{
    QMap<qint64, QList<double>> acknowledged;
    QMap<qint64, QList<double>> toLastByte;
    for (const TimedSend &send : sends) {
        // With slices of 600000 ms, a press 25 minutes after the start falls in slice 2, labelled
        // 20-30. A press from before the start is put in slice 0.
        const qint64 slice = std::max<qint64>(0, (send.pressedAt - startedAt) / sliceMillis);
        acknowledged[slice].append(send.acknowledgedMs);
        if (send.toLastByteMs >= 0)
            toLastByte[slice].append(send.toLastByteMs);
    }
    const qint64 minutes = sliceMillis / 60000;
    QString out = QStringLiteral("%1 %2 %3 %4 %5 %6\n")
                      .arg(QStringLiteral("Envoyer, tranche (min)"), -24)
                      .arg(QStringLiteral("n"), 7)
                      .arg(QStringLiteral("acquit p50"), 11)
                      .arg(QStringLiteral("octet p50"), 10)
                      .arg(QStringLiteral("octet p99"), 10)
                      .arg(QStringLiteral("imprimes"), 9);
    for (auto it = acknowledged.begin(); it != acknowledged.end(); ++it) {
        // A slice where nothing was printed gives an empty list, which shows as 0 in the last
        // three columns. The gap between the first count and the last one is the number of sends
        // without a ticket.
        const QList<double> printed = toLastByte.value(it.key());
        out += QStringLiteral("%1 %2 %3 %4 %5 %6\n")
                   .arg(QStringLiteral("%1-%2").arg(it.key() * minutes).arg((it.key() + 1) * minutes), -24)
                   .arg(it.value().size(), 7)
                   .arg(percentile(it.value(), 0.5), 11, 'f', 0)
                   .arg(percentile(printed, 0.5), 10, 'f', 0)
                   .arg(percentile(printed, 0.99), 10, 'f', 0)
                   .arg(printed.size(), 9);
    }
    return out;
}

} // namespace rush
