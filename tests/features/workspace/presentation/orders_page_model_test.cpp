#include "orders_page_fixture.h"

#include "features/workspace/presentation/orders_page_model.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace workspacetest;
using workspace::OrdersPageModel;
using workspace::TicketsListModel;

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

class OrdersPageModelTest : public ::testing::Test {
protected:
    // A page on a wide window, its stored filters read.
    std::unique_ptr<OrdersPageModel> openPage(double width = 1600, double height = 1200, double body = 1000)
    {
        auto model = std::make_unique<OrdersPageModel>();
        model->setWindowWidth(width);
        model->setWindowHeight(height);
        model->setBodyWidth(body);
        model->setScope(&fixture.scope);
        EXPECT_TRUE(waitUntil([&] { return model->controller()->filtersLoaded(); }));
        return model;
    }

    static QVariantMap card(OrdersPageModel &model, int row)
    {
        return model.tickets()->data(model.tickets()->index(row), TicketsListModel::CardRole).toMap();
    }

    static QStringList labels(const QVariantList &rows, const char *key = "label")
    {
        QStringList result;
        for (const QVariant &row : rows)
            result.append(row.toMap().value(QString::fromLatin1(key)).toString());
        return result;
    }

    OrdersPageFixture fixture;
};

TEST_F(OrdersPageModelTest, LayoutFollowsTheWindowAndTheBodyWidth)
{
    const struct {
        double width, height;
        bool compact;
    } cases[] = {{1280, 720, true}, {1100, 1000, true}, {699, 2000, true}, {1250, 1000, false}, {1100, 1200, false}};
    auto model = openPage();
    for (const auto &c : cases) {
        model->setWindowWidth(c.width);
        model->setWindowHeight(c.height);
        EXPECT_EQ(model->compact(), c.compact) << c.width << " x " << c.height;
    }
    model->setBodyWidth(980);
    EXPECT_TRUE(model->sidePanel());
    EXPECT_FALSE(model->detail().isEmpty());
    model->setBodyWidth(979.9);
    EXPECT_FALSE(model->sidePanel());
    EXPECT_TRUE(model->detail().isEmpty());
}

TEST_F(OrdersPageModelTest, HeaderFiguresAndSwitchTexts)
{
    auto model = openPage();
    EXPECT_EQ(model->ticketsButtonLabel(), QStringLiteral("Tickets (6)"));
    EXPECT_EQ(model->toCollectLabel(), QStringLiteral("A encaisser: 77.90 EUR"));
    const QVariantList metrics = model->summaryMetrics();
    ASSERT_EQ(metrics.size(), 15);
    EXPECT_EQ(labels(metrics, "value"),
              (QStringList{"6", "4", "2", "3", "3", "88.70 EUR", "88.70 EUR", "0.00 EUR", "77.90 EUR", "45.60 EUR",
                           "27.30 EUR", "0.00 EUR", "15.80 EUR", "27.77 EUR", "166.60 EUR"}));
    EXPECT_EQ(model->viewFiltersText(), QStringLiteral("Vue : Tous - Toute periode - Tous services"));
    EXPECT_EQ(labels(model->quickStats(), "value"),
              (QStringList{"6 tickets", "77.90 EUR a encaisser", "3 regles", "3 non regles"}));
    EXPECT_EQ(labels(model->cashHeaderChips()), (QStringList{"Sessions", "A encaisser", "Regles", "Non regles", "Couvert",
                                                             "Encaisse reel", "Sur compte", "Total"}));
}

TEST_F(OrdersPageModelTest, ListGroupsByDayAndCardsShowTheSession)
{
    auto model = openPage();
    TicketsListModel &list = *model->tickets();
    ASSERT_EQ(list.rowCount(), 6);
    QStringList headers;
    for (int row = 0; row < 6; ++row)
        headers.append(list.data(list.index(row), TicketsListModel::DayHeaderRole).toString());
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
    EXPECT_EQ(table4.value("linesPreview").toString(), QStringLiteral("1 x Plat  |  2 x Tiramisu"));
    EXPECT_EQ(table4.value("statusText").toString(), QStringLiteral("Regle"));
    EXPECT_EQ(table4.value("serviceText").toString(), QStringLiteral("Soir"));
    EXPECT_EQ(table4.value("dateTime").toString(), QStringLiteral("14/03 21:30"));
    EXPECT_TRUE(table4.value("matches").toString().isEmpty());

    model->setSearchText(QStringLiteral("  CAFE "));
    ASSERT_EQ(list.rowCount(), 1);
    EXPECT_EQ(card(*model, 0).value("matches").toString(),
              QStringLiteral("Correspondance article : 2 x Tiramisu (sans cafe)"));
}

TEST_F(OrdersPageModelTest, FiltersButtonChipsAndEmptyTexts)
{
    auto model = openPage(1280, 720);
    EXPECT_EQ(model->filtersButtonLabel(), QStringLiteral("Filtres"));
    model->setFilter(2);
    model->setPeriodFilter(2);
    model->setServiceFilter(2);
    EXPECT_EQ(model->filtersButtonLabel(), QStringLiteral("Filtres (3)"));
    EXPECT_TRUE(model->typeChips()[2].toMap().value("selected").toBool());
    EXPECT_EQ(labels(model->periodChips()), (QStringList{"Toute periode", "Aujourd hui", "7 jours", "30 jours"}));
    EXPECT_EQ(model->filteredCount(), 1);

    model->setMinAmountText(QStringLiteral("100"));
    EXPECT_EQ(model->emptyText(), QStringLiteral("Aucune session ne correspond a la recherche ou au filtre."));
    // A bound that is not a finite number leaves the last one in place.
    model->setMinAmountText(QStringLiteral("NaN"));
    EXPECT_EQ(model->filteredCount(), 0);
    EXPECT_EQ(model->minAmountText(), QStringLiteral("NaN"));

    QSignalSpy texts(model.get(), &OrdersPageModel::filterTextsChanged);
    model->resetFilters();
    EXPECT_GE(texts.count(), 1);
    EXPECT_EQ(model->minAmountText(), QString());
    EXPECT_EQ(model->filtersButtonLabel(), QStringLiteral("Filtres"));
    EXPECT_EQ(model->filteredCount(), 6);

    fixture.container.overrideWithValue(orders::recentClosedRoomTablesProvider, {});
    EXPECT_TRUE(waitUntil([&] { return model->filteredCount() == 0; }));
    EXPECT_EQ(model->emptyText(), QStringLiteral("Aucune session encaissee pour le moment."));
}

TEST_F(OrdersPageModelTest, CashSectionsInBothLayouts)
{
    auto model = openPage(1280, 720);
    EXPECT_EQ(labels(model->unpaidRows(), "id"), (QStringList{"table_4b", "table_7", "table_1"}));
    EXPECT_EQ(model->unpaidSubtitle(), QStringLiteral("3 ticket(s) en attente."));
    EXPECT_EQ(model->paidSubtitle(), QStringLiteral("Couvert: 88.70 EUR"));
    EXPECT_EQ(model->cashTotals().last(), QStringLiteral("Tickets: 6"));
    const QVariantMap first = model->unpaidRows().first().toMap();
    EXPECT_EQ(first.value("amount").toString(), QStringLiteral("44.00 EUR"));
    EXPECT_EQ(first.value("date").toString(), QStringLiteral("14/03 21:00"));

    model->setWindowWidth(1600);
    model->setWindowHeight(1200);
    EXPECT_EQ(model->unpaidSubtitle(), QStringLiteral("3 ticket(s) non regles a encaisser."));

    model->setFilter(4); // paid only
    EXPECT_EQ(model->unpaidSubtitle(), QStringLiteral("Aucun ticket non regle."));
    EXPECT_TRUE(model->unpaidRows().isEmpty());
}

TEST_F(OrdersPageModelTest, OpeningFromTheCashWorkspaceAsksForTheSheetOnlyWhenCompact)
{
    auto model = openPage(1280, 720, 900);
    model->setWorkspace(0);
    EXPECT_EQ(model->workspace(), 0);
    QSignalSpy sheets(model.get(), &OrdersPageModel::detailSheetRequested);
    model->openTicketFromCash(QStringLiteral("table_7"));
    EXPECT_EQ(model->workspace(), 1);
    EXPECT_EQ(model->selectedId(), QStringLiteral("table_7"));
    ASSERT_TRUE(waitUntil([&] { return sheets.count() == 1; }));
    EXPECT_EQ(sheets.first().first().toString(), QStringLiteral("table_7"));

    // A card tapped without a side panel opens the sheet at once.
    model->select(QStringLiteral("table_1"));
    EXPECT_EQ(sheets.count(), 2);
}

TEST_F(OrdersPageModelTest, SidePanelShowsTheSelectedSession)
{
    fixture.turnDrawerAndDiscountsOn();
    auto model = openPage();
    EXPECT_EQ(model->selectedId(), QStringLiteral("table_4"));
    model->select(QStringLiteral("table_4b"));
    const QVariantMap detail = model->detail();
    EXPECT_TRUE(detail.value("title").toString().contains(QStringLiteral("B")));
    EXPECT_EQ(detail.value("mainChips").toStringList(),
              (QStringList{"1 ligne(s)", "44.00 EUR", "-4.00 EUR", "Non regle"}));
    EXPECT_EQ(labels(detail.value("controls").toList()),
              (QStringList{"Imprimer Apercu Caisse", "Partager", "Note", "Duplicata note", "Bar", "Cuisine", "Encaisser",
                           "Modifier remise", "Retirer remise", "Ouvrir tiroir", "Reimprimer echecs (1)",
                           "Relancer note (1)", "Rouvrir", "Dupliquer"}));
    EXPECT_EQ(detail.value("historyTitle").toString(), QStringLiteral("Historique d'impression - 1 echec(s)"));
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
    EXPECT_EQ(chipsEnabled, (QList<bool>{true, true, false, false}));

    model->setPreviewMode(1);
    EXPECT_EQ(model->detail().value("previewTitle").toString(), QStringLiteral("Apercu Cuisine"));
    EXPECT_EQ(model->detailFor(QStringLiteral("table_2"), 0).value("previewTitle").toString(),
              QStringLiteral("Apercu Bar"));
    // A paid session without any job: no print sections, "Non regle" in place of "Encaisser".
    const QVariantMap paid = model->detailFor(QStringLiteral("table_2"), 2);
    EXPECT_FALSE(paid.value("hasJobs").toBool());
    EXPECT_TRUE(labels(paid.value("controls").toList()).contains(QStringLiteral("Non regle")));
    EXPECT_FALSE(labels(paid.value("controls").toList()).contains(QStringLiteral("Remise")));
}

TEST_F(OrdersPageModelTest, DiscountTextsThatAreNotFiniteNumbersAreRefused)
{
    auto model = openPage();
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
        const QString refusal = c.percent ? model->applyDiscountPercentText(QStringLiteral("table_4b"), text)
                                          : model->applyDiscountAmountText(QStringLiteral("table_4b"), text);
        EXPECT_EQ(refusal, QString::fromLatin1(c.refusal)) << c.text;
    }
}

} // namespace

namespace {

TEST_F(OrdersPageModelTest, FiguresWaitForTheWholeListWhoseRowsAddBelowTheFirstOnes)
{
    const QList<RoomTableState> whole = OrdersPageFixture::sampleSessions();
    fixture.container.overrideWithValue(orders::recentClosedRoomTablesHeadProvider, whole.mid(0, 2));
    fixture.container.overrideWith(orders::recentClosedRoomTablesProvider, [](state::Ref &) {
        return state::Stream<QList<RoomTableState>>(
            [](state::StreamSink<QList<RoomTableState>>) { return docdb::ListenerRegistration(); });
    });
    auto model = openPage(1280, 720);
    ASSERT_EQ(model->tickets()->rowCount(), 2);
    EXPECT_FALSE(model->listComplete());
    EXPECT_FALSE(model->exportEnabled());
    EXPECT_EQ(model->ticketsButtonLabel(), QStringLiteral("Tickets (\u2026)"));
    EXPECT_EQ(model->toCollectLabel(), QStringLiteral("A encaisser: \u2026"));
    for (const QVariantList &figures : {model->summaryMetrics(), model->quickStats(), model->cashHeaderChips()})
        EXPECT_EQ(labels(figures, "value"), QStringList(figures.size(), QStringLiteral("\u2026")));
    EXPECT_EQ(model->cashTotals().first(), QStringLiteral("A encaisser: \u2026"));
    EXPECT_EQ(model->cashTotals().last(), QStringLiteral("Tickets: \u2026"));
    EXPECT_TRUE(model->unpaidRows().isEmpty());
    EXPECT_EQ(model->unpaidSubtitle(), QStringLiteral("Chargement des tickets..."));

    QSignalSpy resets(model->tickets(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(model->tickets(), &QAbstractItemModel::rowsInserted);
    fixture.container.overrideWithValue(orders::recentClosedRoomTablesProvider, whole);
    ASSERT_TRUE(waitUntil([&] { return model->listComplete(); }));
    EXPECT_EQ(model->tickets()->rowCount(), whole.size());
    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.first().at(1).toInt(), 2);
    EXPECT_TRUE(model->exportEnabled());
    EXPECT_EQ(model->cashTotals().last(), QStringLiteral("Tickets: 6"));
    EXPECT_EQ(model->ticketsButtonLabel(), QStringLiteral("Tickets (6)"));
}

} // namespace
