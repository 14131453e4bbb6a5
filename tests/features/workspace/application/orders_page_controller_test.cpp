/*
 * Drives the orders page through its filter, selection and print parts and checks what it then
 * publishes. Sessions enter through setSessions(), the page derives the filtered list, the
 * selected ticket and the summary from them, and contentChanged announces each rebuild. The
 * central rule is one rebuild per change, with the selection already corrected inside it. Other
 * tests cover the cash sections, the detail sheet that opens a frame late, and how export and
 * sharing fall back to the clipboard. Spies are created after startPage(), so the first build
 * isn't counted.
 */
#include "support/controller_fixture.h"

#include "features/workspace/application/ticket_actions.h"
#include "features/workspace/domain/euro_text.h"

#include "support/run_task.h"
#include "tests/support/wait_limit.h"

#include <QSignalSpy>

#include <stdexcept>

using namespace workspace;
using namespace workspacetest;

namespace {

class OrdersPageControllerTest : public ControllerFixture {
protected:
    // Newest change first, as the source gives them.
    QList<RoomTableState> threeSessions()
    {
        // Unpaid 12.50, unpaid takeaway 7.00 and cash-paid 30.00 make 49.50. Two sessions fall on
        // 14 March and one on 13 March, so the today filter keeps two and last7Days keeps three.
        // The tests below rely on these figures and on this order.
        RoomTableState a = closedTable(QStringLiteral("table_a"), 1, 12.5, at(2025, 3, 14, 21, 0));
        RoomTableState b = asTakeaway(closedTable(QStringLiteral("table_b"), 2, 7.0, at(2025, 3, 14, 20, 0)));
        RoomTableState c = paidWith(closedTable(QStringLiteral("table_c"), 3, 30.0, at(2025, 3, 13, 20, 0)), "cash");
        return {a, b, c};
    }
};

TEST_F(OrdersPageControllerTest, EmptySourceShowsNothingAndZeroFigures)
{
    auto page = startPage();
    EXPECT_TRUE(page->content().filtered.isEmpty());
    EXPECT_FALSE(page->content().selected);
    EXPECT_EQ(page->content().summary.sessions, 0);
    // With no sessions the average must be 0, not the result of dividing by zero.
    EXPECT_EQ(page->content().summary.averageTicket, 0.0);
    EXPECT_EQ(page->selection().workspace(), CashWorkspace::tickets);
}

TEST_F(OrdersPageControllerTest, SelectionFollowsTheFiltersWithoutASecondBuild)
{
    setSessions(threeSessions());
    auto page = startPage();
    ASSERT_TRUE(page->content().selected);
    EXPECT_EQ(page->content().selected->id, QStringLiteral("table_a"));

    QSignalSpy builds(page.get(), &OrdersPageController::contentChanged);
    page->filterState().setFilter(TicketsFilter::takeaway);
    // The takeaway filter removes the selected table_a, so the selection has to move to table_b.
    // That move happens within the same build; if it triggered a build of its own, the count would
    // be 2.
    EXPECT_EQ(builds.count(), 1);
    EXPECT_EQ(page->content().selected->id, QStringLiteral("table_b"));
    EXPECT_EQ(page->selection().selectedId(), QStringLiteral("table_b"));

    page->filterState().setSearchText(QStringLiteral("introuvable"));
    EXPECT_TRUE(page->content().filtered.isEmpty());
    // An empty list clears the selection instead of leaving an id that is no longer shown. Once
    // the filters are reset, the first session is selected again.
    EXPECT_FALSE(page->selection().selectedId());
    EXPECT_TRUE(page->content().filtersActive);

    page->filterState().resetFilters();
    EXPECT_EQ(page->content().selected->id, QStringLiteral("table_a"));
    page->selection().selectTicket(QStringLiteral("table_c"));
    EXPECT_EQ(page->content().selected->id, QStringLiteral("table_c"));
}

// Whatever part of the page changes, the content is built once, and the change is in it.
TEST_F(OrdersPageControllerTest, EachChangeBuildsTheContentOnce)
{
    setSessions(threeSessions());
    auto page = startPage();
    const auto nothing = [] {};
    // The cases share one page and run in order, each starting from what the one before left. The
    // today filter leaves table_a and table_b, then the minimum of 10 drops table_b at 7.00, which
    // gives 2 and then 1 before the reset brings back 3. Likewise "note printed" ends the print
    // that "note printing" began, so moving or removing a case can change the expected result of
    // later ones.
    const struct {
        const char *change;
        std::function<void()> before;
        std::function<void()> make;
        std::function<bool()> shown;
    } cases[] = {
        {"period filter", nothing, [&] { page->filterState().setPeriodFilter(TicketsPeriodFilter::today); },
         [&] { return page->content().filtered.size() == 2; }},
        {"amount text", nothing, [&] { page->filterState().setMinAmountText(QStringLiteral("10")); },
         [&] { return page->content().filtered.size() == 1; }},
        {"filters reset", nothing, [&] { page->filterState().resetFilters(); },
         [&] { return page->content().filtered.size() == 3; }},
        {"selection", nothing, [&] { page->selection().selectTicket(QStringLiteral("table_b")); },
         [&] { return page->content().selected->id == QStringLiteral("table_b"); }},
        {"workspace", nothing, [&] { page->selection().setWorkspace(CashWorkspace::caisse); },
         [&] { return page->selection().workspace() == CashWorkspace::caisse; }},
        {"opened from cash", nothing,
         [&] { page->selection().openTicketFromCash(QStringLiteral("table_c"), false); },
         [&] { return page->content().selected->id == QStringLiteral("table_c"); }},
        {"preview mode", nothing, [&] { page->selection().setPreviewMode(printing::RoomTicketPreviewMode::bar); },
         [&] { return page->selection().previewMode() == printing::RoomTicketPreviewMode::bar; }},
        {"note printing", nothing, [&] { page->prints().beginCashPrint(QStringLiteral("table_a")); },
         [&] { return page->prints().isCashPrintInFlight(QStringLiteral("table_a")); }},
        {"note printed", nothing, [&] { page->prints().endCashPrint(QStringLiteral("table_a")); },
         [&] { return !page->prints().isCashPrintInFlight(QStringLiteral("table_a")); }},
        {"filters from the error view",
         [&] {
             page->filterState().setFilter(TicketsFilter::paid);
             page->selection().setWorkspace(CashWorkspace::caisse);
         },
         [&] { testsupport::runTask(page->filterState().resetFromErrorView()); },
         [&] { return page->content().filtered.size() == 3 && page->selection().workspace() == CashWorkspace::tickets; }},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.change);
        each.before();
        // The spy starts after before(), so the builds caused by preparing a case aren't counted,
        // only the one made by the change itself.
        QSignalSpy builds(page.get(), &OrdersPageController::contentChanged);
        each.make();
        EXPECT_EQ(builds.count(), 1);
        EXPECT_TRUE(each.shown());
    }
}

TEST_F(OrdersPageControllerTest, ANewSourceValueRebuildsTheFigures)
{
    setSessions(threeSessions());
    auto page = startPage();
    EXPECT_EQ(formatEuros(page->content().summary.total), QStringLiteral("49.50 EUR"));
    page->selection().selectTicket(QStringLiteral("table_b"));
    // Only table_a stays in the source, so the selected table_b disappears while the page is live.
    // The amount to collect becomes 12.50, as table_a is unpaid.
    setSessions(threeSessions().mid(0, 1));
    EXPECT_EQ(page->content().summary.sessions, 1);
    EXPECT_EQ(formatEuros(page->content().summary.toCollect), QStringLiteral("12.50 EUR"));
    // The selected session left the source: the first one takes its place.
    EXPECT_EQ(page->selection().selectedId(), QStringLiteral("table_a"));
}

TEST_F(OrdersPageControllerTest, CashSectionsNewestFirstCutToTheLayout)
{
    QList<RoomTableState> sessions;
    // Closing times run from 11:00 for table_1 to 20:00 for table_10. The list is handed over
    // oldest first, so table_10 can lead the unpaid section only if the sections are sorted.
    for (int i = 1; i <= 10; ++i)
        sessions.append(closedTable(QStringLiteral("table_%1").arg(i), i, 5.0, at(2025, 3, 14, 10 + i, 0)));
    // With no closing time, this session must be placed by its payment at 23:00, which puts it
    // ahead of table_q at 22:00. It is also added after table_q, so keeping the source order would
    // fail the check.
    RoomTableState paidLate = paidWith(closedTable(QStringLiteral("table_p"), 11, 9.0, at(2025, 3, 1)), "card");
    paidLate.closedAt.reset();
    paidLate.paidAt = at(2025, 3, 14, 23, 0);
    RoomTableState paidEarly = paidWith(closedTable(QStringLiteral("table_q"), 12, 9.0, at(2025, 3, 14, 22, 0)), "card");
    sessions << paidEarly << paidLate;
    setSessions(sessions);
    auto page = startPage();
    const CashSections wide = page->cashSections(false);
    EXPECT_EQ(wide.unpaid.size(), 6);
    // The count covers all ten unpaid sessions, while the list is cut to 6, or to 4 when
    // cashSections() is given true.
    EXPECT_EQ(wide.unpaidCount, 10);
    EXPECT_EQ(wide.unpaid.first().id, QStringLiteral("table_10"));
    EXPECT_EQ(wide.paid.first().id, QStringLiteral("table_p"));
    EXPECT_EQ(page->cashSections(true).unpaid.size(), 4);
}

TEST_F(OrdersPageControllerTest, WorkspaceSwitchAndOpeningFromCash)
{
    setSessions(threeSessions());
    auto page = startPage();
    page->selection().setWorkspace(CashWorkspace::caisse);
    EXPECT_EQ(page->selection().workspace(), CashWorkspace::caisse);

    QSignalSpy sheets(page.get(), &OrdersPageController::detailSheetRequested);
    page->selection().openTicketFromCash(QStringLiteral("table_c"), false);
    EXPECT_EQ(page->selection().workspace(), CashWorkspace::tickets);
    EXPECT_EQ(page->selection().selectedId(), QStringLiteral("table_c"));
    // A sheet request would arrive through the event loop, so the loop has to run before a count
    // of zero means anything.
    QCoreApplication::processEvents();
    EXPECT_EQ(sheets.count(), 0);

    page->selection().setWorkspace(CashWorkspace::caisse);
    page->selection().openTicketFromCash(QStringLiteral("table_b"), true);
    // The sheet waits for the next frame.
    EXPECT_EQ(sheets.count(), 0);
    // Runs the event loop until the signal comes or the time limit passes. The signal carries the
    // id of the ticket to show.
    ASSERT_TRUE(sheets.wait(testsupport::kWaitLimitMs));
    EXPECT_EQ(sheets.first().first().toString(), QStringLiteral("table_b"));
}

TEST_F(OrdersPageControllerTest, APageGoneBeforeTheNextFrameOpensNoSheet)
{
    setSessions(threeSessions());
    auto page = startPage();
    bool opened = false;
    // The flag lives in the test, so it can still be read once the page is destroyed with its
    // sheet request pending. processEvents() then gives that request its chance to run.
    QObject::connect(page.get(), &OrdersPageController::detailSheetRequested, [&] { opened = true; });
    page->selection().openTicketFromCash(QStringLiteral("table_b"), true);
    page.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(opened);
}

TEST_F(OrdersPageControllerTest, ExportSharesTheShownTicketsOrCopiesThemWhenSharingFails)
{
    setSessions(threeSessions());
    auto page = startPage();
    page->filterState().setPeriodFilter(TicketsPeriodFilter::last7Days);
    // The search text is trimmed for the export header, which reads "Recherche: table". It matches
    // all three ids, so the export still counts 3 tickets and 49.50.
    page->filterState().setSearchText(QStringLiteral("  table "));
    QSignalSpy messages(page.get(), &OrdersPageController::messageShown);
    page->exportFilteredTickets();
    ASSERT_EQ(shared.size(), 1);
    EXPECT_EQ(shared.first().second, QStringLiteral("Export tickets"));
    EXPECT_TRUE(shared.first().first.startsWith(
        QStringLiteral("ZELTO POS RESTAURANTS\nExport Tickets\nTous - 7 jours - Tous services - Recherche: table\n\n"
                       "Tickets: 3\nTotal: 49.50 EUR\n\n")));
    // Taking the message out of the spy leaves it empty, so each export below is checked against
    // its own message.
    EXPECT_EQ(messages.takeFirst().first().toString(), QStringLiteral("Export pret a partager."));

    // When sharing fails, the page itself puts the text it tried to share on the clipboard.
    shareOutcome = plugins::ShareOutcome::Failed;
    page->exportFilteredTickets();
    EXPECT_EQ(clipboard, shared.last().first);
    EXPECT_EQ(messages.takeFirst().first().toString(), QStringLiteral("Export copie dans le presse-papiers."));

    // The desktop's share layer copies and says so: the export is not "ready to share".
    clipboard.clear();
    shareOutcome = plugins::ShareOutcome::CopiedToClipboard;
    page->exportFilteredTickets();
    EXPECT_TRUE(clipboard.isEmpty()) << "copied once, by the share layer";
    EXPECT_EQ(messages.takeFirst().first().toString(), QStringLiteral("Export copie dans le presse-papiers."));
}

// The desktop's share layer only copies: the page says the ticket is on the clipboard rather
// than nothing; a failed share copies it here and says why, with the share layer's own error.
// Back from any share, the message shown before is taken away.
TEST_F(OrdersPageControllerTest, ASharedTicketThatWasOnlyCopiedSaysSo)
{
    setSessions(threeSessions());
    auto page = startPage();
    QSignalSpy messages(page.get(), &OrdersPageController::messageShown);
    QSignalSpy hidden(page.get(), &OrdersPageController::currentMessageHidden);
    TicketActionServices services;
    services.share = std::make_shared<const payment::OrdersShareService>();
    QStringList copies;
    services.copyToClipboard = [&copies](const QString &text) { copies << text; };
    std::optional<plugins::ShareOutcome> outcome;
    services.shareText = [&outcome](const QString &, const QString &) {
        if (!outcome)
            throw std::runtime_error("aucune application de partage");
        return *outcome;
    };
    const TicketActions actions(*page, services);
    const RoomTableState session = threeSessions().first();

    // The copies column counts only copies made through copyToClipboard. CopiedToClipboard expects
    // 0 because the share layer has already copied, and both failures expect 1. A Failed result
    // carries no error text, so the message gives a general reason, while a thrown error supplies
    // its own. A successful share shows nothing.
    const struct {
        std::optional<plugins::ShareOutcome> outcome;
        QStringList shown;
        qsizetype copies;
    } cases[] = {
        {plugins::ShareOutcome::CopiedToClipboard, {"Ticket copie dans le presse-papiers."}, 0},
        {plugins::ShareOutcome::Failed, {"Erreur partage. Texte copie. (partage indisponible)"}, 1},
        {std::nullopt, {"Erreur partage. Texte copie. (aucune application de partage)"}, 1},
        {plugins::ShareOutcome::Shared, {}, 0},
    };
    for (const auto &each : cases) {
        // The recorders outlive a round, so they are emptied here to keep the counts per case.
        messages.clear();
        hidden.clear();
        copies.clear();
        outcome = each.outcome;
        testsupport::runTask(actions.shareTicket(session, std::nullopt));
        QStringList shown;
        for (const auto &message : messages)
            shown << message.first().toString();
        EXPECT_EQ(shown, each.shown);
        EXPECT_EQ(hidden.size(), 1) << "the message before the share goes";
        EXPECT_EQ(copies.size(), each.copies);
    }
}

} // namespace
