/*
 * Drives the orders page model without any view: tests open a page over the fixture's sessions,
 * act through its filters, list, cash and detail parts, then read back the texts and rows a view
 * would show. Those parts look at the same sessions, so a filter set in one changes the rows of
 * another. Changes to a provider may reach the model later, which is why such steps wait with
 * waitUntil before checking. The expected amounts all derive from the fixture's sample sessions.
 */
#include "orders_page_fixture.h"

#include "features/workspace/presentation/orders_page_model.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace workspacetest;
using workspace::OrdersPageModel;
using workspace::TicketsListModel;

// GoogleTest finds this overload by argument lookup, so it has to sit in the global namespace,
// where QString is declared. It makes failed comparisons of strings and string lists readable.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// GoogleTest builds a new object of this class for each test, so stored filters and overrides do
// not carry over. The page is a local of the test body and is destroyed before the fixture whose
// scope it uses.
class OrdersPageModelTest : public ::testing::Test {
protected:
    // A page in the layout its view chose (wide with a side panel unless told), its stored filters read.
    std::unique_ptr<OrdersPageModel> openPage(bool compact = false, bool sidePanel = true)
    {
        // The layout is set before the scope, so the model already knows it when it starts reading
        // its sources. The stored filters arrive later and bring their own workspace with them;
        // without the wait, they could undo what a test sets first. EXPECT is used because ASSERT
        // cannot return from a function that has a result.
        auto model = std::make_unique<OrdersPageModel>();
        model->setCompact(compact);
        model->setSidePanel(sidePanel);
        model->setScope(&fixture.scope);
        EXPECT_TRUE(waitUntil([&] { return model->controller()->filterState().filtersLoaded(); }));
        return model;
    }

    static QVariantMap card(OrdersPageModel &model, int row)
    {
        TicketsListModel &tickets = *model.list()->tickets();
        return tickets.data(tickets.index(row), TicketsListModel::CardRole).toMap();
    }

    // One field of every row of a page's list model.
    static QStringList labels(const QAbstractItemModel &rows, const char *key = "label")
    {
        // Roles are looked up by the name QML uses. A key that the model does not have becomes
        // role -1, and flags come out as "true" or "false".
        const int role = rows.roleNames().key(QByteArray(key), -1);
        QStringList result;
        for (int row = 0; row < rows.rowCount(); ++row)
            result.append(rows.data(rows.index(row, 0), role).toString());
        return result;
    }

    // The same for rows held as maps, as in the detail; a missing key gives an empty string.
    static QStringList labels(const QVariantList &rows, const char *key = "label")
    {
        QStringList result;
        for (const QVariant &row : rows)
            result.append(row.toMap().value(QString::fromLatin1(key)).toString());
        return result;
    }

    OrdersPageFixture fixture;
};

TEST_F(OrdersPageModelTest, SidePanelDetailFollowsTheLayout)
{
    auto model = openPage();
    EXPECT_FALSE(model->detail()->shown().isEmpty());
    // Without a side panel there is no detail to show in place. Bringing the panel back shows
    // table_4, the first session of the list, though nothing was selected.
    model->setSidePanel(false);
    EXPECT_TRUE(model->detail()->shown().isEmpty());
    model->setSidePanel(true);
    EXPECT_EQ(model->detail()->shown().value("id").toString(), QStringLiteral("table_4"));
}

TEST_F(OrdersPageModelTest, HeaderFiguresAndSwitchTexts)
{
    auto model = openPage();
    EXPECT_EQ(model->list()->buttonLabel(), QStringLiteral("Tickets (6)"));
    // The unpaid sessions: 44.00 + 21.50 + 12.40 = 77.90, with the discount of table_4b already
    // taken off.
    EXPECT_EQ(model->cash()->toCollectLabel(), QStringLiteral("A encaisser: 77.90 EUR"));
    // Six sessions, four in the room and two takeaway, three paid and three not. Paid amounts are
    // 45.60 in cash, 27.30 by card and 15.80 by check, 88.70 together. With the 77.90 still due
    // that makes 166.60, or 27.77 on average over six. The values are compared by position, so a
    // metric added in the middle shifts this list.
    EXPECT_EQ(labels(*model->list()->summaryMetrics(), "value"),
              (QStringList{"6", "4", "2", "3", "3", "88.70 EUR", "88.70 EUR", "0.00 EUR", "77.90 EUR", "45.60 EUR",
                           "27.30 EUR", "0.00 EUR", "15.80 EUR", "27.77 EUR", "166.60 EUR"}));
    EXPECT_EQ(model->filters()->viewText(), QStringLiteral("Vue : Tous - Toute periode - Tous services"));
    EXPECT_EQ(labels(*model->list()->quickStats(), "value"),
              (QStringList{"6 tickets", "77.90 EUR a encaisser", "3 regles", "3 non regles"}));
    EXPECT_EQ(labels(*model->cash()->headerChips()), (QStringList{"Sessions", "A encaisser", "Regles", "Non regles", "Couvert",
                                                             "Encaisse reel", "Sur compte", "Total"}));
}

TEST_F(OrdersPageModelTest, ListGroupsByDayAndCardsShowTheSession)
{
    auto model = openPage();
    TicketsListModel &list = *model->list()->tickets();
    // An ASSERT, as the rows read below must exist.
    ASSERT_EQ(list.rowCount(), 6);
    QStringList headers;
    for (int row = 0; row < 6; ++row)
        headers.append(list.data(list.index(row), TicketsListModel::DayHeaderRole).toString());
    // Only the first row of each day carries a header; the others return an empty one, so the list
    // stays flat with one row per session.
    EXPECT_EQ(headers, (QStringList{"Aujourd hui", "", "", "13/03/2025", "", ""}));

    const QVariantMap dupont = card(*model, 2);
    EXPECT_TRUE(dupont.value("title").toString().endsWith(QStringLiteral(" - Dupont")));
    EXPECT_EQ(dupont.value("subtitleLines").toStringList(),
              (QStringList{"Tel : 0601020304", "Note : Sonner deux fois"}));
    EXPECT_EQ(dupont.value("badgeText").toString(), QStringLiteral("Emporter"));
    EXPECT_EQ(dupont.value("statusText").toString(), QStringLiteral("Non regle"));
    EXPECT_EQ(dupont.value("total").toString(), QStringLiteral("21.50 EUR"));

    const QVariantMap table4 = card(*model, 0);
    EXPECT_EQ(table4.value("subtitleLines").toStringList(), QStringList{"Couverts : 2"});
    // closedTable supplies the "Plat" line and the fixture adds the desserts after it.
    EXPECT_EQ(table4.value("linesPreview").toString(), QStringLiteral("1 x Plat  |  2 x Tiramisu"));
    EXPECT_EQ(table4.value("statusText").toString(), QStringLiteral("Regle"));
    EXPECT_EQ(table4.value("serviceText").toString(), QStringLiteral("Soir"));
    EXPECT_EQ(table4.value("dateTime").toString(), QStringLiteral("14/03 21:30"));
    EXPECT_TRUE(table4.value("matches").toString().isEmpty());

    // The search ignores case and outer spaces. The word is found in the note of a line of
    // table_4, not in an article name, so the match text shows that line with its note.
    model->filters()->setSearchText(QStringLiteral("  CAFE "));
    ASSERT_EQ(list.rowCount(), 1);
    EXPECT_EQ(card(*model, 0).value("matches").toString(),
              QStringLiteral("Correspondance article : 2 x Tiramisu (sans cafe)"));
}

TEST_F(OrdersPageModelTest, FiltersButtonChipsAndEmptyTexts)
{
    auto model = openPage(true);
    EXPECT_EQ(model->filters()->buttonLabel(), QStringLiteral("Filtres"));
    // The setters take the position of a chip: 2 selects the third type chip, checked below, and
    // "7 jours" among the periods. Each of the three filters adds one to the count on the button.
    model->filters()->setFilter(2);
    model->filters()->setPeriodFilter(2);
    model->filters()->setServiceFilter(2);
    EXPECT_EQ(model->filters()->buttonLabel(), QStringLiteral("Filtres (3)"));
    EXPECT_EQ(labels(*model->filters()->typeChips(), "selected"), (QStringList{"false", "false", "true", "false", "false", "false"}));
    EXPECT_EQ(labels(*model->filters()->periodChips()), (QStringList{"Toute periode", "Aujourd hui", "7 jours", "30 jours"}));
    EXPECT_EQ(model->list()->count(), 1);

    // The largest session is 45.60, so a minimum of 100 empties the list. The text then blames the
    // search or filter, unlike the one at the end of the test, where there are no sessions at all.
    model->filters()->setMinAmountText(QStringLiteral("100"));
    EXPECT_EQ(model->list()->emptyText(), QStringLiteral("Aucune session ne correspond a la recherche ou au filtre."));
    // A bound that is not a finite number leaves the last one in place.
    model->filters()->setMinAmountText(QStringLiteral("NaN"));
    EXPECT_EQ(model->list()->count(), 0);
    // The field keeps what was typed even though the bound in force is still 100.
    EXPECT_EQ(model->filters()->minAmountText(), QStringLiteral("NaN"));

    // Text fields need this signal to drop what was typed when the filters are reset. The number
    // of emissions is left open, so only one is required.
    QSignalSpy texts(model->filters(), &workspace::TicketFilters::textsChanged);
    model->filters()->reset();
    EXPECT_GE(texts.count(), 1);
    EXPECT_EQ(model->filters()->minAmountText(), QString());
    EXPECT_EQ(model->filters()->buttonLabel(), QStringLiteral("Filtres"));
    EXPECT_EQ(model->list()->count(), 6);

    fixture.container.overrideWithValue(orders::recentClosedRoomTablesProvider, {});
    EXPECT_TRUE(waitUntil([&] { return model->list()->count() == 0; }));
    EXPECT_EQ(model->list()->emptyText(), QStringLiteral("Aucune session encaissee pour le moment."));
}

TEST_F(OrdersPageModelTest, CashSectionsInBothLayouts)
{
    auto model = openPage(true);
    // Unpaid sessions keep the order of the list, latest closing first.
    EXPECT_EQ(labels(*model->cash()->unpaidRows(), "id"), (QStringList{"table_4b", "table_7", "table_1"}));
    EXPECT_EQ(model->cash()->unpaidSubtitle(), QStringLiteral("3 ticket(s) en attente."));
    EXPECT_EQ(model->cash()->paidSubtitle(), QStringLiteral("Couvert: 88.70 EUR"));
    EXPECT_EQ(model->cash()->totals().last(), QStringLiteral("Tickets: 6"));
    // The row shows what is left to pay: 48.00 less the discount of 4.00.
    EXPECT_EQ(labels(*model->cash()->unpaidRows(), "amount").first(), QStringLiteral("44.00 EUR"));
    EXPECT_EQ(labels(*model->cash()->unpaidRows(), "date").first(), QStringLiteral("14/03 21:00"));

    // The subtitle depends on the layout, and an open page has to follow a change of it.
    model->setCompact(false);
    EXPECT_EQ(model->cash()->unpaidSubtitle(), QStringLiteral("3 ticket(s) non regles a encaisser."));

    // The cash sections obey the ticket filters: with paid sessions only, nothing is left to
    // collect.
    model->filters()->setFilter(4); // paid only
    EXPECT_EQ(model->cash()->unpaidSubtitle(), QStringLiteral("Aucun ticket non regle."));
    EXPECT_EQ(model->cash()->unpaidRows()->rowCount(), 0);
}

TEST_F(OrdersPageModelTest, OpeningFromTheCashWorkspaceAsksForTheSheetOnlyWhenCompact)
{
    auto model = openPage(true, false);
    // Workspace 0 is the cash view and 1 the tickets view. Opening a ticket from the first has to
    // switch to the second as well as select the ticket.
    model->setWorkspace(0);
    EXPECT_EQ(model->workspace(), 0);
    QSignalSpy sheets(model.get(), &OrdersPageModel::detailSheetRequested);
    model->cash()->openTicket(QStringLiteral("table_7"));
    EXPECT_EQ(model->workspace(), 1);
    EXPECT_EQ(model->detail()->selectedId(), QStringLiteral("table_7"));
    // The request for the sheet may come after openTicket returns, hence the wait. It must stop
    // the test on failure, because the next line reads the first signal.
    ASSERT_TRUE(waitUntil([&] { return sheets.count() == 1; }));
    EXPECT_EQ(sheets.first().first().toString(), QStringLiteral("table_7"));

    // A card tapped without a side panel opens the sheet at once.
    model->detail()->select(QStringLiteral("table_1"));
    EXPECT_EQ(sheets.count(), 2);
}

TEST_F(OrdersPageModelTest, SidePanelShowsTheSelectedSession)
{
    // Called before the page opens, as the drawer and discount entries expected below depend on
    // these settings.
    fixture.turnDrawerAndDiscountsOn();
    auto model = openPage();
    EXPECT_EQ(model->detail()->selectedId(), QStringLiteral("table_4"));
    model->detail()->select(QStringLiteral("table_4b"));
    const QVariantMap detail = model->detail()->shown();
    // The title carries the suffix that sets this table apart from table_4.
    EXPECT_TRUE(detail.value("title").toString().contains(QStringLiteral("B")));
    EXPECT_EQ(detail.value("mainChips").toStringList(),
              (QStringList{"1 ligne(s)", "44.00 EUR", "-4.00 EUR", "Non regle"}));
    // The entries follow the state of the session. It has a discount, so that can be changed or
    // removed; it is unpaid, so it can be cashed in; and its single failed job gives both counts
    // of 1.
    EXPECT_EQ(labels(detail.value("controls").toList()),
              (QStringList{"Imprimer Apercu Caisse", "Partager", "Note", "Duplicata note", "Bar", "Cuisine", "Encaisser",
                           "Modifier remise", "Retirer remise", "Ouvrir tiroir", "Reimprimer echecs (1)",
                           "Relancer note (1)", "Rouvrir", "Dupliquer"}));
    EXPECT_EQ(detail.value("historyTitle").toString(), QStringLiteral("Historique d'impression - 1 echec(s)"));
    // The history lists the two sent jobs along with the failed one.
    EXPECT_EQ(detail.value("history").toList().size(), 3);
    EXPECT_EQ(labels(detail.value("audit").toList()),
              (QStringList{"Session technique", "Appareil createur", "Appareils impression"}));
    EXPECT_EQ(labels(detail.value("paymentMethods").toList()),
              (QStringList{"Especes", "Carte bancaire", "Cheque", "Ticket restaurant", "Virement", "Autre"}));
    EXPECT_FALSE(detail.value("previewLines").toList().isEmpty());

    const QVariantMap discount = detail.value("discount").toMap();
    EXPECT_EQ(discount.value("total").toString(), QStringLiteral("Total actuel: 44.00 EUR"));
    EXPECT_EQ(discount.value("percentHint").toString(), QStringLiteral("Ex: 10 (max 12%)"));
    QList<bool> chipsEnabled;
    for (const QVariant &chip : discount.value("chips").toList())
        chipsEnabled.append(chip.toMap().value("enabled").toBool());
    // The limit of 12 percent allows the first two chips and disables the rest.
    EXPECT_EQ(chipsEnabled, (QList<bool>{true, true, false, false}));

    model->detail()->setPreviewMode(1);
    EXPECT_EQ(model->detail()->shown().value("previewTitle").toString(), QStringLiteral("Apercu Cuisine"));
    // detailFor takes its own ticket and preview mode: 0 gives the bar preview for table_2, though
    // the panel was just set to the kitchen one.
    EXPECT_EQ(model->detail()->detailFor(QStringLiteral("table_2"), 0).value("previewTitle").toString(),
              QStringLiteral("Apercu Bar"));
    // A paid session without any job: no print sections, "Non regle" in place of "Encaisser".
    const QVariantMap paid = model->detail()->detailFor(QStringLiteral("table_2"), 2);
    EXPECT_FALSE(paid.value("hasJobs").toBool());
    EXPECT_TRUE(labels(paid.value("controls").toList()).contains(QStringLiteral("Non regle")));
    // Once a session is paid, the menu no longer offers to add a discount.
    EXPECT_FALSE(labels(paid.value("controls").toList()).contains(QStringLiteral("Remise")));
}

TEST_F(OrdersPageModelTest, DiscountTextsThatAreNotFiniteNumbersAreRefused)
{
    auto model = openPage();
    // Amounts and percentages go through separate methods with their own refusal. That text is the
    // return value, so the view can show it beside the field.
    const struct {
        const char *text;
        bool percent;
        const char *refusal;
    } cases[] = {
        {"", false, "Montant de remise invalide."},         {"abc", false, "Montant de remise invalide."},
        {"Infinity", false, "Montant de remise invalide."}, {"NaN", true, "Pourcentage de remise invalide."},
        {"0x10", true, "Pourcentage de remise invalide."},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromLatin1(c.text);
        const QString refusal = c.percent ? model->detail()->applyDiscountPercentText(QStringLiteral("table_4b"), text)
                                          : model->detail()->applyDiscountAmountText(QStringLiteral("table_4b"), text);
        EXPECT_EQ(refusal, QString::fromLatin1(c.refusal)) << c.text;
    }
}

} // namespace

namespace {

TEST_F(OrdersPageModelTest, FiguresWaitForTheWholeListWhoseRowsAddBelowTheFirstOnes)
{
    const QList<RoomTableState> whole = OrdersPageFixture::sampleSessions();
    // The head holds the first two sessions, table_4 and table_4b, which the page can list before
    // the whole list is there.
    fixture.container.overrideWithValue(orders::recentClosedRoomTablesHeadProvider, whole.mid(0, 2));
    // This stream opens but never sends a value, which keeps the whole list pending until it is
    // overridden below.
    fixture.container.overrideWith(orders::recentClosedRoomTablesProvider, [](state::Ref &) {
        return state::Stream<QList<RoomTableState>>(
            [](state::StreamSink<QList<RoomTableState>>) { return docdb::ListenerRegistration(); });
    });
    auto model = openPage(true);
    ASSERT_EQ(model->list()->tickets()->rowCount(), 2);
    EXPECT_FALSE(model->list()->complete());
    EXPECT_FALSE(model->list()->exportEnabled());
    EXPECT_EQ(model->list()->buttonLabel(), QStringLiteral("Tickets (\u2026)"));
    EXPECT_EQ(model->cash()->toCollectLabel(), QStringLiteral("A encaisser: \u2026"));
    // Until the whole list is known, each figure shows an ellipsis instead of a sum over two
    // sessions that would look final. The rows themselves are already there.
    for (const kit::MapRowsModel *figures : {model->list()->summaryMetrics(), model->list()->quickStats(), model->cash()->headerChips()})
        EXPECT_EQ(labels(*figures, "value"), QStringList(figures->rowCount(), QStringLiteral("\u2026")));
    EXPECT_EQ(model->cash()->totals().first(), QStringLiteral("A encaisser: \u2026"));
    EXPECT_EQ(model->cash()->totals().last(), QStringLiteral("Tickets: \u2026"));
    // table_4b is listed and unpaid, yet the cash section stays empty until the list is complete.
    EXPECT_EQ(model->cash()->unpaidRows()->rowCount(), 0);
    EXPECT_EQ(model->cash()->unpaidSubtitle(), QStringLiteral("Chargement des tickets..."));

    // The spies are attached before the whole list arrives, so they see each change it causes.
    QSignalSpy resets(model->list()->tickets(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(model->list()->tickets(), &QAbstractItemModel::rowsInserted);
    fixture.container.overrideWithValue(orders::recentClosedRoomTablesProvider, whole);
    ASSERT_TRUE(waitUntil([&] { return model->list()->complete(); }));
    EXPECT_EQ(model->list()->tickets()->rowCount(), whole.size());
    // A reset would make a view rebuild its rows and lose its scroll position, so the update must
    // arrive as an insertion.
    EXPECT_EQ(resets.count(), 0);
    // The figures' rows stay; only their values change.
    EXPECT_EQ(labels(*model->list()->summaryMetrics(), "value").first(), QStringLiteral("6"));
    ASSERT_EQ(inserted.count(), 1);
    // Argument 1 of rowsInserted is the first new row: 2 means the four missing sessions went
    // below rows 0 and 1.
    EXPECT_EQ(inserted.first().at(1).toInt(), 2);
    EXPECT_TRUE(model->list()->exportEnabled());
    EXPECT_EQ(model->cash()->totals().last(), QStringLiteral("Tickets: 6"));
    EXPECT_EQ(model->list()->buttonLabel(), QStringLiteral("Tickets (6)"));
}

} // namespace
