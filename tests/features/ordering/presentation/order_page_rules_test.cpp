/*
 * Checks the rules behind the order screens: which labels, buttons, menu entries, gestures and
 * error texts result from a given table, its lines and its print jobs. Small builders make the
 * lines, tables and jobs with fixed defaults, so each test states just the values its rule depends
 * on. Most tests pass these objects to free functions and compare the returned views, while the
 * sheet tests drive a model through a sequence of calls in which later expectations depend on
 * earlier ones. The builders agree on table id "t1", which is what ties print jobs to the table
 * being asked about. French texts are compared literally, so rewording one on screen means
 * changing it here too.
 */
#include "features/ordering/presentation/order_page_view.h"
#include "features/ordering/presentation/order_print_state.h"

#include "features/orders/domain/room_table_state_labels.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace orders;
using namespace ordering;
using catalog::PrinterRole;

namespace {

// Item id, name and price are the same for every line built here, so two lines differ only by the
// arguments given. The grouping test relies on this: lines with different ids still count as equal
// and merge.
RoomOrderLine line(const QString &id, qint64 quantity = 1, RoomLineSendStatus status = RoomLineSendStatus::pending,
                   QStringList roles = {QStringLiteral("cuisine")}, RoomOrderLineType type = RoomOrderLineType::product)
{
    RoomOrderLine l;
    l.id = id;
    l.itemId = QStringLiteral("item");
    l.name = QStringLiteral("Reine");
    l.quantity = quantity;
    l.unitPrice = 12;
    l.sendStatus = status;
    l.printerRoles = roles;
    l.lineType = type;
    return l;
}

// Builds an open table without lines. It sets no session kind or delivery time, so the tests use
// it as the dine-in case and switch sessionKind themselves for takeaway.
RoomTableState table(qint64 display = 7)
{
    RoomTableState s;
    s.id = QStringLiteral("t1");
    s.displayNumber = display;
    s.isOpen = true;
    return s;
}

// The payload decides how much the job says about itself. With an empty map, the role has to come
// from the type text and the source lines from the matching queued job.
printing::PrintJob cloudJob(const QString &id, printing::PrintJobStatus status, docdb::Map payload,
                            const QString &type = QStringLiteral("Ticket Cuisine"))
{
    printing::PrintJob job;
    job.printJobId = id;
    // The padding is deliberate input: lookups are made with "t1", so they find this job only if
    // the order id is trimmed before comparison.
    job.orderId = QStringLiteral(" t1 ");
    job.type = type;
    job.status = status;
    job.payload = std::move(payload);
    return job;
}

// The schedule is counted in microseconds and stays unset when omitted, which stands for a job to
// print at once rather than at time zero.
printing::PrinterQueuedJob queuedJob(const QString &id, printing::PrinterQueuedJobStatus status, QStringList lines,
                                     std::optional<qint64> scheduledMicros = std::nullopt,
                                     PrinterRole role = PrinterRole::cuisine)
{
    printing::PrinterQueuedJob job;
    job.id = id;
    job.role = role;
    job.tableId = QStringLiteral("t1");
    job.status = status;
    job.sourceLineIds = lines;
    if (scheduledMicros)
        job.scheduledAt = printing::Instant{*scheduledMicros};
    return job;
}

QStringList labels(const QList<OrderPageChip> &chips)
{
    QStringList list;
    for (const auto &chip : chips)
        list << chip.label;
    return list;
}

} // namespace

TEST(OrderPageView, Chips)
{
    OrderPrintSituation print;
    // One line of quantity 1 at 12 gives "1 lignes" and "12.00 EUR". The builder sets a single
    // display number, yet both number chips show 7.
    EXPECT_EQ(labels(orderPageChips(table().copyWith({.lines = QList<RoomOrderLine>{line("a", 1, RoomLineSendStatus::sentAll)}}), print)),
              QStringList({"Journalier 7", "Continu 7", "0 cvt", "1 lignes", "12.00 EUR"}));
    // A display number of 0 means that none has been assigned yet, so both chips show a waiting
    // text instead of "0".
    EXPECT_EQ(labels(orderPageChips(table(0), print)).mid(0, 2),
              QStringList({"Journalier en attente", "Continu en attente"}));
    // A paid, discounted ticket reopened shows what the customer pays.
    const auto discounted = table().copyWith(
        {.lines = QList<RoomOrderLine>{line("a", 1, RoomLineSendStatus::sentAll)}, .discountAmount = 1.2});
    // 12.00 less the 1.20 discount gives 10.80. The amount is the last chip here because the empty
    // print situation adds none after it.
    EXPECT_EQ(labels(orderPageChips(discounted, print)).last(), "10.80 EUR");

    // These counts come from the print situation and not from the table, which has no lines below
    // and still shows "2 a envoyer".
    print.pendingLineCount = 2;
    // Three failures in total, of which one is a kitchen candidate and one a bar candidate, leave
    // 3 - 1 - 1 = 1 for the general "echec impression" chip. A failure is therefore not shown
    // twice.
    print.summary.failedCount = 3;
    print.summary.pendingCount = 2;
    print.kitchenCandidates = {{"k1", {}}};
    print.barCandidates = {{"b1", {}}};
    const auto chips = orderPageChips(table(), print);
    // The first five chips are the fixed ones checked above; skipping them leaves the print chips,
    // whose order is part of the expectation.
    EXPECT_EQ(labels(chips).mid(5), QStringList({"2 a envoyer", "2 tickets a sortir", "1 echec cuisine", "1 echec bar",
                                                 "1 echec impression"}));
    EXPECT_EQ(chips[5].tone, ChipTone::Warning);

    // Resetting clears the failure total as well. The kitchen chip still appears, so it counts
    // candidates and does not depend on the total; two of them also switch the label to the
    // plural.
    print = {};
    print.kitchenCandidates = {{"k1", {}}, {"k2", {}}};
    EXPECT_TRUE(labels(orderPageChips(table(), print)).contains("2 echecs cuisine"));
}

TEST(OrderPageView, SendButton)
{
    // The two defaulted fields let rows without a retry leave them out. The rows also fix the
    // precedence: a failed ticket keeps the retry text even while a send is in flight, and its
    // badge then counts failed tickets, so 2 pending lines with 1 failure show 1.
    struct Case {
        int pending;
        bool barFailed;
        bool kitchenPending;
        bool inFlight;
        QString text;
        int badge;
        bool active;
        bool retryInFlight = false;
        bool retries = false;
    };
    // A failed ticket makes the button a retry, enabled unless a retry or a send runs.
    const std::vector<Case> cases{
        {3, false, false, false, "Envoyer", 3, true},
        {0, false, false, false, "Envoyer", 0, false},
        {2, true, false, false, "Impression a retenter", 1, true, false, true},
        {0, true, false, false, "Impression a retenter", 1, true, false, true},
        {2, true, false, false, "Impression a retenter", 1, false, true, false},
        {2, true, false, true, "Impression a retenter", 1, false, false, false},
        {2, false, true, false, "En cours", 2, false},
        {2, false, false, true, "Envoi", 2, false},
    };
    for (const auto &c : cases) {
        OrderPrintSituation print;
        print.pendingLineCount = c.pending;
        // One bar candidate is enough to put the button in its retry state, and it explains the
        // badge of 1 in those rows.
        if (c.barFailed)
            print.barCandidates = {{"b1", {}}};
        // A kitchen ticket still on its way disables the button although lines are waiting: the
        // row with 2 pending lines expects "En cours", badge 2, inactive.
        print.kitchenPending = c.kitchenPending;
        const auto label = sendButtonLabel(print, c.inFlight, c.retryInFlight);
        EXPECT_EQ(label.buttonText, c.text);
        EXPECT_EQ(label.badgeCount, c.badge);
        EXPECT_EQ(label.isActive, c.active) << c.text.toStdString();
        EXPECT_EQ(label.retries, c.retries) << c.text.toStdString();
    }
}

TEST(OrderPageView, PrintMenuWithAFailedKitchenPrint)
{
    OrderPrintSituation print;
    print.kitchenCandidates = {{"k1", {}}};
    print.summary.scheduledCount = 2;
    // One pending line goes to the bar and the other to the kitchen, so both send entries have
    // something to send. The failed kitchen print is then what separates them.
    auto session = table().copyWith({.lines = QList<RoomOrderLine>{line("a", 1, RoomLineSendStatus::pending, {"bar"}),
                                                                   line("b", 1)}});
    // Labels are collected for every entry and values just for the enabled ones, so an entry that
    // is visible but greyed out can be told from one that is absent.
    QStringList shown;
    QList<OrderKinds::PrintMenuAction> enabled;
    for (const auto &entry : printMenuEntries(session, print, {})) {
        shown << entry.label;
        if (entry.enabled)
            enabled << entry.value;
    }
    // No bar print has failed, so there is no retry entry for the bar. The number in the first
    // label is the scheduled count.
    EXPECT_EQ(shown, QStringList({"Imprimer maintenant (2)", "Retenter impression cuisine", "Envoyer bar",
                                  "Envoyer cuisine", "Note", "Imprimer duplicata"}));
    using Action = OrderKinds::PrintMenuAction;
    // Sending to the kitchen is missing from this list though its label is shown: while a kitchen
    // print has failed, the way forward is the retry entry, not a second send.
    EXPECT_EQ(enabled, QList<Action>({Action::PrintScheduledNow, Action::RetryKitchen, Action::SendBar, Action::PrintNote,
                                      Action::PrintDuplicate}));
}

TEST(OrderPageView, ScheduleOptions)
{
    const QDateTime now = QDateTime(QDate(2026, 5, 1), QTime(12, 0));
    // Builds a takeaway order due the given number of minutes after the fixed "now", which keeps
    // the results independent of the real clock.
    const auto takeaway = [&](int minutes) {
        auto s = table();
        s.sessionKind = OrderSessionKind::takeaway;
        s.deliveryAt = now.addSecs(minutes * 60);
        return s;
    };
    // An option needs enough time left before its print moment. At 40 minutes, printing 15 before
    // leaves 25 and is offered, while 30 before leaves 10 and is not. At 29, even the 15 minute
    // option leaves 14 and is dropped. At 120, the one hour option leaves 60, so all four remain.
    const std::vector<std::pair<int, QStringList>> cases{
        {40, {"15 min avant"}},
        {20, {}},
        {29, {}},
        {120, {"15 min avant", "30 min avant", "45 min avant", "1 h avant"}},
    };
    for (const auto &[minutes, titles] : cases) {
        QStringList got;
        for (const auto &option : productionPrintScheduleOptions(takeaway(minutes), now))
            got << option.title;
        EXPECT_EQ(got, titles) << minutes;
    }
    const auto options = productionPrintScheduleOptions(takeaway(40), now);
    // Delivery is at 12:40, and 15 minutes earlier is 12:25.
    EXPECT_EQ(options.front().subtitle, "Sortie a 01/05 12:25");
    // A table that is not takeaway and has no delivery time gets no options.
    EXPECT_TRUE(productionPrintScheduleOptions(table(), now).isEmpty());
}

TEST(OrderPageView, SectionsGroupEqualLines)
{
    // The lines cover each section: three equal pending ones, two sent ones with different
    // statuses, one whose role "caisse" yields no production ticket, and a cancellation with that
    // same role.
    const QList<RoomOrderLine> lines{
        line("a", 2), line("b", 2), line("c", 2),
        line("s1", 1, RoomLineSendStatus::sentBar), line("s2", 2, RoomLineSendStatus::sentAll),
        line("x", 1, RoomLineSendStatus::pending, {"caisse"}),
        line("k", 1, RoomLineSendStatus::pending, {"caisse"}, RoomOrderLineType::productCancellation),
    };
    const auto sections = orderLineSections(lines);
    QStringList titles;
    for (const auto &s : sections)
        titles << s.title;
    // The cancellation lands among the corrections even though it is pending and has the role that
    // sends an ordinary product to "Sans impression", so line type outranks role here.
    EXPECT_EQ(titles, QStringList({"A envoyer", "Sans impression", "Envoyees", "Corrections envoyees"}));
    // The fatal assertion stops the test before the group is indexed, which would be out of range
    // if it were empty.
    ASSERT_EQ(sections[0].lines.size(), 1);
    // The count adds up quantities, 2 + 2 + 2 = 6, not the number of merged lines. The merged line
    // keeps the id of its first member.
    EXPECT_EQ(sections[0].count, 6);
    EXPECT_EQ(sections[0].lines[0].id, "a");
    ASSERT_EQ(sections[2].lines.size(), 1);
    // Merging a bar-only line with a fully sent one must not make the group look fully sent, so
    // the result carries sentBar. Its count is 1 + 2 = 3.
    EXPECT_EQ(sections[2].lines[0].sendStatus, RoomLineSendStatus::sentBar);
    EXPECT_EQ(sections[2].count, 3);
}

TEST(OrderPrintState, FailedCandidatesJoinBothSources)
{
    using S = printing::PrinterQueuedJobStatus;
    // Both ids also exist as cloud jobs. For j1 the two sources disagree about the lines, while
    // for j2 only this queue knows them.
    const QList<printing::PrinterQueuedJob> queued{queuedJob("j1", S::failed, {"l9"}), queuedJob("j2", S::failed, {"l5"})};
    const QList<printing::PrintJob> cloud{
        cloudJob("j1", printing::PrintJobStatus::failed,
                 {{"sourceLineIds", docdb::Array{docdb::Value(" l3 "), docdb::Value("l1"), docdb::Value("l1"), docdb::Value("")}}}),
        cloudJob("j2", printing::PrintJobStatus::failed, {}),
        cloudJob("j3", printing::PrintJobStatus::failed, {{"role", "bar"}}),
    };
    // Jobs with the same id from both sources become one candidate, so four kitchen failures give
    // two results. The job j3 is left out because its payload names the bar.
    const auto candidates = printing::failedPrintRetryCandidatesForRole(cloud, queued, PrinterRole::cuisine, "t1");
    ASSERT_EQ(candidates.size(), 2);
    // The cloud list wins over the queued "l9". Its ids are trimmed, the blank one and the
    // duplicate are dropped, and the rest come out sorted: " l3 ", "l1", "l1", "" becomes l1, l3.
    EXPECT_EQ(candidates[0], (printing::FailedPrintRetryCandidate{"j1", {"l1", "l3"}}));
    // The cloud payload of j2 is empty, so the lines fall back to those of the queued job.
    EXPECT_EQ(candidates[1], (printing::FailedPrintRetryCandidate{"j2", {"l5"}}));
    EXPECT_EQ(printing::failedPrintRetryCandidatesForRole(cloud, queued, PrinterRole::bar, "t1").size(), 1);

    // Without a role in the payload, the role is read from the type text. The next check shows
    // that an explicit payload role takes precedence over that text.
    EXPECT_EQ(printing::printJobRole(cloudJob("x", printing::PrintJobStatus::pending, {}, "Ticket Bar")), PrinterRole::bar);
    EXPECT_EQ(printing::printJobRole(cloudJob("x", printing::PrintJobStatus::pending, {{"role", "cuisine"}}, "Ticket Bar")),
              PrinterRole::cuisine);
    // A claimed cloud job still counts as pending, even when the local queue is empty.
    EXPECT_TRUE(printing::hasPendingPrintForRole({cloudJob("x", printing::PrintJobStatus::claimed, {})}, {}, PrinterRole::cuisine, "t1"));
}

TEST(OrderPrintState, LineQueueStatesAndOutcomes)
{
    using S = printing::PrinterQueuedJobStatus;
    const qint64 now = 1'000'000'000;
    // One minute in microseconds, the unit used by Instant.
    const qint64 minute = 60'000'000;
    const auto states = linePrintQueueStates(
        {queuedJob("a", S::pending, {"l1"}, now + 20 * minute), queuedJob("b", S::pending, {"l1"}),
         queuedJob("c", S::pending, {"l2"}, now + 30 * minute), queuedJob("d", S::pending, {"l2"}, now + 15 * minute),
         queuedJob("e", S::failed, {"l3"})},
        printing::Instant{now});
    // Line l1 has one scheduled job and one without a schedule, and its state reports both:
    // printing now, and also due in 20 minutes.
    EXPECT_TRUE(states.value("l1").isPrinting);
    EXPECT_EQ(states.value("l1").scheduledAt, printing::Instant{now + 20 * minute});
    // With several scheduled jobs the earliest wins, here 15 minutes over 30, whatever their order
    // in the list.
    EXPECT_EQ(states.value("l2").scheduledAt, printing::Instant{now + 15 * minute});
    // A failed job is no longer in progress, so a line that has nothing else gets no entry at all.
    EXPECT_FALSE(states.contains("l3"));

    // A known outcome code overrides the flag in both directions: "printer_job_scheduled" is
    // confirmed despite false, while the delegated and retry codes are not confirmed despite true.
    // In the check without a code, the flag gives the answer.
    EXPECT_TRUE(isConfirmedPrintOutcome(QString("printer_job_scheduled"), false));
    EXPECT_TRUE(isConfirmedPrintOutcome(std::nullopt, true));
    EXPECT_FALSE(isConfirmedPrintOutcome(QString("printer_job_delegated"), true));
    EXPECT_FALSE(isConfirmedPrintOutcome(QString("queued_for_retry"), true));
}

#include "features/ordering/presentation/covers_sheet_model.h"
#include "features/ordering/presentation/order_action_bar.h"

TEST(SessionBar, ButtonsAndArrows)
{
    // Appends a marker to disabled buttons so that one list comparison checks labels, order and
    // enabled state together.
    const auto labelsOf = [](const QList<ActionBarButton> &buttons) {
        QStringList list;
        for (const auto &b : buttons)
            list << b.label + (b.enabled ? "" : " (off)");
        return list;
    };
    auto dineIn = table().copyWith({.lines = QList<RoomOrderLine>{line("a")}});
    // Clearing is disabled because the table holds a line; the next check uses an empty table and
    // finds it enabled.
    EXPECT_EQ(labelsOf(actionBarButtons(dineIn, false)),
              QStringList({"Effacer (off)", "Note / libelle", "Nombre de couverts", "Paiement et actions de fin"}));
    EXPECT_EQ(labelsOf(actionBarButtons(table(), false)).front(), "Effacer");
    auto takeaway = dineIn;
    takeaway.sessionKind = OrderSessionKind::takeaway;
    // Takeaway differs in more than its labels: the first button stays enabled although the order
    // has the same line.
    EXPECT_EQ(labelsOf(actionBarButtons(takeaway, false)),
              QStringList({"Annuler / effacer", "Nom du client", "Telephone du client", "Heure de livraison",
                           "Date de livraison", "Note", "Ajouter a une table (off)", "Paiement et actions de fin"}));
    EXPECT_TRUE(actionBarButtons(takeaway, false).back().filled);

    struct Case {
        double width;
        bool takeaway, left, right, arrows;
    };
    // Any one reason is enough to show the arrows: a takeaway bar, a narrow width or something to
    // scroll to. Dine-in at 700 with neither side scrollable has none of them, while 559 is narrow
    // enough and 900 shows them because of the left side.
    for (const auto &c : std::vector<Case>{{700, true, false, false, true},
                                           {700, false, false, false, false},
                                           {559, false, false, false, true},
                                           {900, false, true, false, true}})
        EXPECT_EQ(actionBarShowsArrows(c.width, c.takeaway, c.left, c.right), c.arrows) << c.width;
    // Scrolling has a tolerance of 2 at each end, so tiny offsets do not light an arrow. On the
    // left 2.0 is still the edge; on the right, 98.5 of 100 leaves 1.5 and counts as the end,
    // while 97.9 leaves 2.1 and does not.
    EXPECT_FALSE(actionBarCanScrollLeft(2.0));
    EXPECT_TRUE(actionBarCanScrollLeft(2.01));
    EXPECT_FALSE(actionBarCanScrollRight(98.5, 100));
    EXPECT_TRUE(actionBarCanScrollRight(97.9, 100));
}

TEST(SessionBar, CoversSheet)
{
    CoversSheetModel sheet;
    // Stays empty until the signal fires, which lets the test tell a refused submit from an
    // accepted one.
    std::optional<int> accepted;
    QObject::connect(&sheet, &CoversSheetModel::accepted, [&](int covers) { accepted = covers; });
    // 14 has no chip of its own, so the sheet opens in manual mode with the number filled in and
    // none of the twelve number chips selected.
    sheet.start(14);
    EXPECT_TRUE(sheet.manualMode());
    EXPECT_EQ(sheet.text(), "14");
    for (const auto &chip : sheet.chips()->rows().mid(0, 12))
        EXPECT_FALSE(chip.value("selected").toBool());

    // Starting again resets the sheet: 3 has a chip, so manual mode ends and index 2 is selected.
    sheet.start(3);
    EXPECT_FALSE(sheet.manualMode());
    EXPECT_TRUE(sheet.chips()->rows().at(2).value("selected").toBool());
    sheet.enterManualMode();
    // The last chip stands for manual entry and follows the mode.
    EXPECT_TRUE(sheet.chips()->rows().last().value("selected").toBool());
    const std::vector<std::pair<QString, QString>> refused{
        {"8", "Utilisez les boutons pour les valeurs de 1 à 12."},
        {"0", "Utilisez les boutons pour les valeurs de 1 à 12."},
        {"", "Entrez un nombre valide."}};
    // A refused submit sets the error text and keeps the sheet waiting. The values 8 and 0 share
    // one message, while empty text gets the one about an invalid number.
    for (const auto &[text, error] : refused) {
        sheet.setText(text);
        sheet.submit();
        EXPECT_EQ(sheet.errorText(), error) << text.toStdString();
    }
    EXPECT_FALSE(accepted);
    sheet.setText("13");
    sheet.submit();
    // 13 is the first value above the chips' range, so manual entry accepts it.
    EXPECT_EQ(accepted, 13);
}

#include "features/ordering/presentation/order_line_card.h"

TEST(LineCard, GesturesAndStatus)
{
    // The cases below pick lines by position, so reordering this list changes what each row tests.
    const auto session = table().copyWith({.lines = QList<RoomOrderLine>{
                                               line("p", 2), line("s", 2, RoomLineSendStatus::sentAll),
                                               line("c", 1, RoomLineSendStatus::pending, {"cuisine"},
                                                    RoomOrderLineType::productCancellation),
                                               line("a", 1, RoomLineSendStatus::pending, {"cuisine"},
                                                    RoomOrderLineType::supplementAddition)}});
    // The rows show how the locks differ. A line being printed loses its gestures and its quantity
    // is locked, but plus is not. A pending cancellation can still be swiped left, whereas a
    // pending supplement addition allows no gesture and locks plus as well.
    struct Case {
        int index;
        LinePrintQueueState queue;
        QString status;
        bool swipeLeft, swipeRight, doubleTap, quantityLocked, plusLocked;
    };
    const std::vector<Case> cases{
        {0, {}, "A envoyer", true, true, true, false, false},
        {0, {std::nullopt, true}, "Impression en cours", false, false, false, true, false},
        {1, {}, "Envoye", true, true, true, false, false},
        {2, {}, "A envoyer", true, false, false, true, false},
        {3, {}, "A envoyer", false, false, false, true, true},
    };
    for (const auto &c : cases) {
        const auto view = lineCardView(session.lines[c.index], session, c.queue);
        // Only the end of the subtitle is compared, since the status comes last after other text.
        EXPECT_TRUE(view.subtitle.endsWith(c.status)) << view.subtitle.toStdString();
        EXPECT_EQ(view.canSwipeLeft, c.swipeLeft) << c.index;
        EXPECT_EQ(view.canSwipeRight, c.swipeRight) << c.index;
        EXPECT_EQ(view.canDoubleTap, c.doubleTap) << c.index;
        EXPECT_EQ(view.quantityLocked, c.quantityLocked) << c.index;
        EXPECT_EQ(view.plusLocked, c.plusLocked) << c.index;
    }
    EXPECT_EQ(lineCardView(session.lines[2], session, {}).chip, "Annulation a envoyer");
    // A schedule takes the place of the usual status: this pending line would otherwise read "A
    // envoyer".
    EXPECT_EQ(lineProductionStatusLabel(line("x"), false, printing::Instant::fromDateTime(QDateTime(QDate(2026, 5, 1), QTime(12, 15)))),
              "Programme 01/05 12:15");
}

TEST(LineCard, QuantityPlanOfAGroup)
{
    // The group totals 2 + 2 + 1 = 5, with the sent member placed first to show that list order
    // does not make it the first to be reduced.
    const QList<RoomOrderLine> members{line("s", 2, RoomLineSendStatus::sentAll), line("a", 2), line("b", 1)};
    auto plan = planQuantityChange(members, 5, 7);
    EXPECT_EQ(plan.increments, 2);
    plan = planQuantityChange(members, 5, 1);
    // Going from 5 to 1 removes 4. The pending lines give up 2 and 1, and the remaining 1 has to
    // be cancelled on the sent line. The values are resulting quantities, not differences, so both
    // end at 0.
    EXPECT_EQ(plan.pendingChanges, (QList<QPair<QString, qint64>>{{"a", 0}, {"b", 0}}));
    EXPECT_EQ(plan.sentToCancel, 1);
    plan = planQuantityChange(members, 5, 4);
    // Removing 1 takes it from the first pending line, which drops from 2 to 1, and leaves the
    // sent line untouched.
    EXPECT_EQ(plan.pendingChanges, (QList<QPair<QString, qint64>>{{"a", 1}}));
    EXPECT_EQ(plan.sentToCancel, 0);
}

#include "features/ordering/presentation/line_supplements.h"
#include "features/ordering/presentation/supplements_sheet_model.h"

namespace {

RoomSelectedSupplement supplement(const QString &id, double price)
{
    return {.categoryId = "sup", .itemId = id, .name = id, .unitPrice = price};
}

} // namespace

TEST(LineSupplements, PricesAndSheet)
{
    catalog::CatalogCategory sauces;
    sauces.id = "sup";
    sauces.isDivisibleInSupplements = true;
    sauces.divisibilityQuantity = 4;
    catalog::CatalogItem item6;
    item6.id = "Cheddar";
    item6.priceOnSite = 6.0;
    // A divisible category splits the item price by its quantity: 6.0 / 4 = 1.5.
    EXPECT_DOUBLE_EQ(resolveSupplementUnitPrice(sauces, item6, std::nullopt, RoomOrderSaleMode::onSite), 1.5);
    auto rules = catalog::CatalogRules::defaults;
    rules.minimumSupplementPriceEnabled = true;
    rules.minimumSupplementPrice = 2.0;
    // The enabled minimum lifts 1.5 to 2.0.
    EXPECT_DOUBLE_EQ(resolveSupplementUnitPrice(sauces, item6, rules, RoomOrderSaleMode::onSite), 2.0);
    auto free = item6;
    free.priceMode = catalog::CatalogPriceMode::zero;
    // An item in zero price mode stays free; the minimum does not apply to it.
    EXPECT_DOUBLE_EQ(resolveSupplementUnitPrice(sauces, free, rules, RoomOrderSaleMode::onSite), 0.0);
    // The price is part of the key, written with two decimals, so the same supplement at another
    // price is a different entry.
    EXPECT_EQ(supplementKey(supplement("a", 2.5)), "sup::a::2.50");

    const auto cheddar = supplement("Cheddar", 1.5);
    // The second list is what the sheet offers and the third what is already selected. "Vieux" is
    // selected but not offered, so the amount counts Cheddar's 1.50 alone.
    SupplementsSheetModel sheet("Burger", {cheddar, supplement("Bacon", 2.0)}, {cheddar, supplement("Vieux", 1.0)});
    EXPECT_EQ(sheet.countText(), "2 suppléments");
    EXPECT_EQ(sheet.rows()->rows().front().value("priceText"), "1.50 € / unité • 1.50 €");
    EXPECT_EQ(sheet.amountText(), "+1.50 €");
    // The spies are attached after the rows are first filled, so they record just the changes made
    // by the calls below.
    QSignalSpy resets(sheet.rows(), &QAbstractItemModel::modelReset);
    QSignalSpy removed(sheet.rows(), &QAbstractItemModel::rowsRemoved);
    sheet.increment(1);
    // The search ignores surrounding spaces and letter case, so " bac " matches "Bacon".
    sheet.setSearchText(" bac ");
    ASSERT_EQ(sheet.rows()->rowCount(), 1);
    // The search takes the other rows out; the kept one stays (its stepper with it).
    EXPECT_EQ(sheet.rows()->rows().front().value("name"), "Bacon");
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(removed.count(), 1);
    // The filter hides rows without changing the selection: Cheddar is no longer listed but is
    // still returned along with the added Bacon.
    EXPECT_EQ(sheet.result().size(), 2);
}

TEST(LineSupplements, CorrectionsOfASentLine)
{
    const auto a = supplement("A", 1.0);
    const auto b = supplement("B", 2.0);
    auto sent = line("s", 2, RoomLineSendStatus::sentAll);
    sent.selectedSupplements = {a};
    // Supplements are compared with their repeats: the line already has one A, so going to A, A, B
    // adds one A and one B. Nothing is missing from the new list, hence no removal line. The
    // correction covers both units.
    auto corrections = supplementAdjustmentLines(sent, {a, a, b}, 2);
    ASSERT_EQ(corrections.size(), 1);
    EXPECT_EQ(corrections[0].lineType, RoomOrderLineType::supplementAddition);
    EXPECT_EQ(corrections[0].selectedSupplements, QList<RoomSelectedSupplement>({a, b}));
    EXPECT_EQ(corrections[0].quantity, 2);
    corrections = supplementAdjustmentLines(sent, {}, 1);
    ASSERT_EQ(corrections.size(), 1);
    // Clearing the supplements for one unit is the reverse case and yields a removal line.
    EXPECT_EQ(corrections[0].lineType, RoomOrderLineType::supplementRemoval);

    auto pending = line("p", 3);
    pending.selectedSupplements = {a};
    // A pending line can be split instead of corrected: of 3 units, 2 keep supplement A and 1 gets
    // B. The unchanged part comes first.
    const auto copies = replacedPendingLines(pending, {b}, 1);
    ASSERT_EQ(copies.size(), 2);
    EXPECT_EQ(copies[0].quantity, 2);
    EXPECT_EQ(copies[0].selectedSupplements, QList<RoomSelectedSupplement>({a}));
    EXPECT_EQ(copies[1].quantity, 1);
    EXPECT_EQ(copies[1].selectedSupplements, QList<RoomSelectedSupplement>({b}));
}

#include "features/ordering/presentation/ingredient_sheet_model.h"

TEST(Ingredients, CandidatesAndSheet)
{
    const auto constituent = [](const QString &name) { return catalog::CatalogItemConstituent{name, "ing", name}; };
    auto burger = line("b", 2);
    burger.name = "Burger";
    // "Tomate" is listed twice to show that a repeated ingredient gives one candidate, so four
    // entries become three.
    burger.constituents = {constituent("Tomate"), constituent("Oignon"), constituent("Salade"), constituent("Tomate")};
    ConstituentGroup own{"line:item", "Burger", burger.constituents};
    auto candidates = ingredientAdjustmentCandidates(burger, {own});
    ASSERT_EQ(candidates.size(), 3);
    QStringList replacements;
    for (const auto &r : candidates[0].replacements)
        replacements << r.name;
    // An ingredient is not offered as a replacement for itself.
    EXPECT_EQ(replacements, QStringList({"Oignon", "Salade"}));

    // Once removed, Tomate is no longer a candidate, but it becomes available as a replacement for
    // the others.
    burger.ingredientAdjustments = {{candidates[0].removed, std::nullopt}};
    candidates = ingredientAdjustmentCandidates(burger, {own});
    ASSERT_EQ(candidates.size(), 2);
    EXPECT_EQ(candidates[0].replacements.front().name, "Tomate");

    const auto both = ingredientAdjustmentCandidates(line("x"), {own, {"mandatory:s", "Sauce", {constituent("Tomate")}}});
    // Tomate occurs in both groups, so the one from the sauce carries its group label to tell them
    // apart.
    EXPECT_EQ(both.back().removed.name, "Tomate (Sauce)");

    IngredientSheetModel sheet(candidates);
    EXPECT_FALSE(sheet.canApply());
    sheet.toggle(0);
    sheet.toggle(1);
    EXPECT_EQ(sheet.applyLabel(), "Appliquer 2 retraits");
    // Choice 0 means no replacement and the real ones start at 1, so 1 selects the first, Tomate.
    // Setting it back to 0 below leaves a plain removal, which is why the result still has two
    // adjustments.
    sheet.setReplacement(0, 1);
    EXPECT_EQ(sheet.rows()->rows().front().value("detail"), "Ajout de Tomate a la place de Oignon.");
    sheet.setReplacement(0, 0);
    const auto adjustments = sheet.result();
    ASSERT_EQ(adjustments.size(), 2);
    EXPECT_FALSE(adjustments[0].replacement);
}

#include "platform/docdb/cloud_error.h"

TEST(OrderPrintState, ErrorMessages)
{
    // The parameter is deduced by value so that the exception pointer holds the error's own type,
    // letting cloud errors and ordinary exceptions get different texts.
    const auto message = [](auto error) { return printActionErrorMessage(std::make_exception_ptr(error)); };
    // The platform's English detail never reaches the screen: a French text per code.
    const QString offline = "Erreur impression serveur (unavailable) : Serveur injoignable : l'appareil est hors "
                            "ligne ou le serveur est arrete.";
    EXPECT_EQ(message(docdb::CloudError::store(
                  "unavailable", "The document server cannot be reached: the device is offline.")),
              offline);
    // An empty detail gives the same text as the English one, so the code alone decides it.
    EXPECT_EQ(message(docdb::CloudError::store("unavailable", "")), offline);
    EXPECT_EQ(message(docdb::CloudError::store("permission-denied", "Missing or insufficient permissions.")),
              "Erreur impression serveur (permission-denied) : Acces refuse par le serveur.");
    // A code without a French text of its own falls back to a general message that repeats the
    // code.
    EXPECT_EQ(message(docdb::CloudError::store("resource-exhausted", "Quota")),
              "Erreur impression serveur (resource-exhausted) : Erreur du serveur (resource-exhausted).");
    // Other exceptions have no code, so their own message is shown.
    EXPECT_EQ(message(std::runtime_error("boom")), "Erreur impression : boom");
    EXPECT_EQ(printing::queuedPrintBlockMessage(PrinterRole::cuisine, true), "Ticket cuisine en echec. Utilisez Retenter impression.");
}
