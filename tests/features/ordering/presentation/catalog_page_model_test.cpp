/*
 * Drives the catalogue picker's page model as a user would, against the fixture's catalogue,
 * tables and message list. Each test fills the catalogue, attaches the picker to a table, then
 * acts through its parts: swipe, search, display, selection and overlays. Much of the work is
 * asynchronous, so tests wait for a state before they check it. Questions the picker asks are
 * answered by a script that must be set up before the action that triggers them. Submitted lines
 * are checked in the stored table or through the messages shown.
 */
#include "order_page_fixture.h"

#include "features/ordering/presentation/catalog_picker_memory.h"
#include "features/ordering/presentation/room_order_catalog_page_model.h"
#include "support/drain_events.h"

#include <QSignalSpy>

using namespace orders;
using namespace ordering;

namespace {

class CatalogPickerTest : public orderstest::OrderPageFixture {
protected:
    // Held by pointer so a test can destroy the picker while its write is still running.
    std::unique_ptr<RoomOrderCatalogPageModel> picker = std::make_unique<RoomOrderCatalogPageModel>();
    // Copies returned by addCategory, whose ids the tests compare with and link articles to.
    catalog::CatalogCategory pizzas;
    catalog::CatalogCategory drinks;

    void SetUp() override
    {
        // Pizzas are sold whole or in quarters, which gives the piece mode something to show.
        auto c = catalog::CatalogCategory();
        c.name = "Pizzas";
        c.displayOrder = 0;
        c.hasCustomOrder = true;
        c.isDivisibleInSupplements = true;
        c.pieceSaleEnabled = true;
        c.divisibilityQuantity = 4;
        c.printerRoles = {"cuisine"};
        pizzas = addCategory(c);
        // Starts from a blank category so the piece settings of Pizzas do not carry over to
        // Boissons.
        c = {};
        c.name = "Boissons";
        c.displayOrder = 1;
        c.hasCustomOrder = true;
        c.categoryPrefix = "BOI";
        c.printerRoles = {"bar"};
        drinks = addCategory(c);
        addItem(pizzas, article("Reine", 12.0));
        addItem(pizzas, article("Margherita", 10.0));
        addItem(drinks, article("Coca", 3.0));
    }
    // Table id and label are set before the scope, and the helper returns once the list is shown.
    // A failed ASSERT here leaves only this helper, so the calling test goes on.
    void attach(const QString &tableId = QStringLiteral("t1"))
    {
        picker->setTableId(tableId);
        picker->heading()->setTableLabel("Table 1");
        picker->setScope(&scope);
        ASSERT_TRUE(orderstest::waitUntil([&] { return picker->browsing()->bodyState() == OrderKinds::PickerBody::BodyList; }));
    }
    // Finds a card by its displayed name, so a prefixed article needs its prefix, as in "BOI
    // Coca". Looks at the main cards first, then the recent ones, and returns an empty string when
    // there is no match. Refs depend on what is shown: callers wait for the card and ask again
    // after a mode change.
    QString refOf(const QString &name) const
    {
        for (const auto *list : {picker->browsing()->cards(), picker->browsing()->recentCards()})
            for (const auto &card : list->rows())
                if (card.value("name").toString() == name)
                    return card.value("ref").toString();
        return {};
    }
    QStringList cardNames() const
    {
        QStringList names;
        for (const auto &card : picker->browsing()->cards()->rows())
            names << card.value("name").toString();
        return names;
    }
};

} // namespace

TEST_F(CatalogPickerTest, BrowsesByChipSwipeAndDisplayMode)
{
    attach();
    EXPECT_EQ(picker->heading()->appBarTitle(), "Ajouter • Table 1");
    EXPECT_EQ(picker->browsing()->categoryChips()->rowCount(), 2);
    // Cards come in name order, although Reine was added first.
    EXPECT_EQ(cardNames(), QStringList({"Margherita", "Reine"}));

    // The finger moves 100 to the left and 10 down, which counts as a horizontal swipe to the next
    // category, from Pizzas to Boissons.
    picker->swipe()->pointerDown(1, 300, 100);
    picker->swipe()->pointerUp(1, 200, 110);
    ASSERT_TRUE(orderstest::waitUntil([&] { return cardNames() == QStringList({"BOI Coca"}); }));
    EXPECT_EQ(picker->browsing()->selectedCategoryId(), drinks.id);

    // A new picker starts on the category chosen last.
    RoomOrderCatalogPageModel second;
    second.setScope(&scope);
    EXPECT_EQ(second.browsing()->selectedCategoryId(), drinks.id);

    // Boissons is not sold by the piece, so its chip goes away and the selection falls back to
    // Pizzas. Margherita comes first at 10.00 / 4 = 2.50.
    picker->display()->setPieceMode(true);
    ASSERT_TRUE(orderstest::waitUntil([&] { return picker->browsing()->bodyState() == OrderKinds::PickerBody::BodyList && cardNames().size() == 2; }));
    EXPECT_EQ(picker->browsing()->categoryChips()->rowCount(), 1);
    EXPECT_EQ(picker->browsing()->cards()->rows().front().value("priceText").toString(), "2.50 EUR / piece");
}

TEST_F(CatalogPickerTest, SearchKeepsOneEntryCache)
{
    attach();
    picker->search()->setText("pizza");
    // The key joins the normalised text, the display mode and the ids of the shown categories; a
    // change in one of them means a new search.
    EXPECT_EQ(picker->search()->cacheKey(), QStringList({"catalog", "pizza", "normal", pizzas.id, drinks.id}).join('|'));
    // Case and outer blanks do not change the key, so both texts reuse the first search and the
    // count stays at 1.
    picker->search()->setText("  Pizza ");
    picker->search()->setText("PIZZA");
    EXPECT_EQ(picker->search()->started(), 1);
    // No article name contains "pizza", and the category name Pizzas alone does not make its
    // articles match.
    ASSERT_TRUE(orderstest::waitUntil([&] { return picker->browsing()->bodyState() == OrderKinds::PickerBody::BodyMessage; }));
    EXPECT_EQ(picker->browsing()->bodyMessage(), "Aucun résultat dans le catalogue.");

    // Matches across the category prefix and the article name: "BOI Coca".
    picker->search()->setText("boi co");
    ASSERT_TRUE(orderstest::waitUntil([&] { return picker->browsing()->bodyState() == OrderKinds::PickerBody::BodyList; }));
    EXPECT_EQ(picker->browsing()->cards()->rows().front().value("subtitle"), "Boissons • 3.00 EUR");
    // The mode is part of the key, so the switch starts a third search after "pizza" and "boi co".
    picker->display()->setPieceMode(true);
    EXPECT_EQ(picker->search()->started(), 3);
    // A swipe that would change category while browsing leaves the search in place.
    picker->swipe()->pointerDown(1, 300, 100);
    picker->swipe()->pointerUp(1, 100, 100);
    EXPECT_EQ(picker->heading()->pageState(), OrderKinds::PickerState::PickerSearching);
}

TEST_F(CatalogPickerTest, SelectionsCountBothModesAndTheStepper)
{
    attach();
    // Kept from normal mode, because the same article has another ref in piece mode.
    const QString reine = refOf("Reine");
    picker->selection()->setEntryQuantity(reine, 2);
    picker->display()->setPieceMode(true);
    // Whole and piece quantities are separate selections: two entries, 2 + 3 = 5 units on the
    // button.
    picker->selection()->setEntryQuantity(refOf("Reine"), 3);
    EXPECT_EQ(picker->selection()->addButtonLabel(), "Ajouter 5");
    EXPECT_EQ(picker->selection()->pendingSelections().size(), 2);
    // Zero removes a selection. Both modes must be emptied before the button loses its number and
    // the page may close without a question.
    picker->selection()->setEntryQuantity(refOf("Reine"), 0);
    picker->display()->setPieceMode(false);
    picker->selection()->setEntryQuantity(reine, 0);
    EXPECT_EQ(picker->selection()->addButtonLabel(), "Ajouter");
    EXPECT_TRUE(picker->selection()->requestClose());

    // The answer is queued before the dialog is opened, since the script replies when the request
    // arrives.
    orderstest::OverlayScript script(picker->overlays());
    script.answer(7);
    picker->selection()->editEntryQuantity(reine);
    ASSERT_TRUE(orderstest::waitUntil([&] { return picker->selection()->quantityFor(reine) == 7; }));
    // The dialog starts from the current quantity, which is 0 after the removal above.
    EXPECT_EQ(script.askedProperties.front().value("initialQuantity"), 0);
}

TEST_F(CatalogPickerTest, TypedPriceAndSpreadSupplementAreAddedInOneBatch)
{
    // A supplement category that can be split in four, so a sauce at 2.00 costs 0.50 per piece.
    // The blanks around the prefix are trimmed on display, as the supplement line further down
    // shows.
    catalog::CatalogCategory sauces;
    sauces.name = "Sauces";
    sauces.isSupplementCategory = true;
    sauces.isDivisibleInSupplements = true;
    sauces.divisibilityQuantity = 4;
    sauces.categoryPrefix = " SAU ";
    sauces = addCategory(sauces);
    addItem(sauces, article("Piquante", 2.0));
    addItem(sauces, article("Douce", 1.0));
    // No stored price and the random mode: the price has to be typed when the selection is
    // submitted.
    auto market = article("Plat du marche", std::nullopt);
    market.priceMode = catalog::CatalogPriceMode::random;
    addItem(pizzas, market);
    auto calzone = article("Calzone", 11.0);
    calzone.requiresMandatorySupplement = true;
    calzone.requiredSupplementCategoryId = sauces.id;
    addItem(pizzas, calzone);
    const QString tableId = openTableId();
    attach(tableId);

    // The articles added in this test may reach the picker after the list is first shown, so wait
    // for the last one.
    ASSERT_TRUE(orderstest::waitUntil([&] { return !refOf("Calzone").isEmpty(); }));
    picker->selection()->setEntryQuantity(refOf("Plat du marche"), 1);
    picker->selection()->setEntryQuantity(refOf("Calzone"), 3);

    orderstest::OverlayScript script(picker->overlays());
    // A refused amount leaves the request open with its error text, so the same request can be
    // answered again. The comma in "14,5" is read as a decimal sign.
    script.then([](OverlayRequest &r) {
        r.answer("-1");
        EXPECT_EQ(r.errorText(), "Entrez un montant valide.");
        r.answer("14,5");
    });
    // Option 1 is Piquante, applied to 2 of the 3 calzones. The one left asks for its supplement
    // again and gets option 0; for a single article no count is asked, hence four questions in
    // total.
    script.answer(1).answer(2).answer(0);
    QSignalSpy closed(picker.get(), &RoomOrderCatalogPageModel::closeRequested);
    picker->selection()->submit();
    ASSERT_TRUE(orderstest::waitUntil([&] { return closed.count() == 1; }));
    EXPECT_EQ(script.asked, QStringList({"randomPrice", "mandatorySupplement", "applySupplementCount",
                                         "mandatorySupplement"}));
    EXPECT_EQ(script.askedProperties[1].value("title"), "Supplément obligatoire • Calzone");
    EXPECT_EQ(script.askedProperties[2].value("question"),
              "Choisissez sur combien d articles appliquer ce supplement (max 3).");
    EXPECT_EQ(script.askedProperties[2].value("supplementLine").toString(), "Supplement: SAU Piquante");
    // The picker is destroyed before the success message is awaited, so the addition has to finish
    // without it.
    picker.reset();

    ASSERT_TRUE(orderstest::waitUntil([&] { return messages().contains("4 articles ajoutes."); }));
    const auto state = stored(tableId);
    ASSERT_TRUE(state);
    double total = 0;
    qint64 units = 0;
    // Only product lines count: 1 dish at 14.50 and 3 calzones at 11.00 give 4 units and 47.50.
    for (const auto &line : state->lines) {
        if (line.lineType != RoomOrderLineType::product)
            continue;
        units += line.quantity;
        total += line.quantity * line.unitPrice;
    }
    EXPECT_EQ(units, 4);
    EXPECT_DOUBLE_EQ(total, 14.5 + 3 * 11.0);
    // The sauces are offered per piece: 2.00 over 4.
    bool pricedPerPiece = false;
    for (const auto &line : state->lines)
        for (const auto &supplement : line.selectedSupplements)
            pricedPerPiece = pricedPerPiece || (supplement.name == "Piquante" && supplement.unitPrice == 0.5);
    EXPECT_TRUE(pricedPerPiece);
}

TEST_F(CatalogPickerTest, CancelledPriceKeepsSelectionsAndRemembersEarlierOnes)
{
    auto market = article("Plat du marche", std::nullopt);
    market.priceMode = catalog::CatalogPriceMode::random;
    addItem(pizzas, market);
    attach();
    ASSERT_TRUE(orderstest::waitUntil([&] { return !refOf("Plat du marche").isEmpty(); }));
    // Reine needs no question and Plat du marche needs a price, so the submit stops at the second
    // selection.
    picker->selection()->setEntryQuantity(refOf("Reine"), 1);
    picker->selection()->setEntryQuantity(refOf("Plat du marche"), 2);

    orderstest::OverlayScript script(picker->overlays());
    script.dismiss();
    QSignalSpy closed(picker.get(), &RoomOrderCatalogPageModel::closeRequested);
    picker->selection()->submit();
    ASSERT_TRUE(orderstest::waitUntil([&] { return script.asked.size() == 1; }));
    // Lets queued events run first; otherwise a late close signal could arrive after the check for
    // zero.
    testsupport::drainEvents();
    EXPECT_EQ(picker->overlays()->current(), nullptr) << "the dismissal was heard";
    EXPECT_EQ(closed.count(), 0);
    // Dismissing the price keeps the whole selection: 1 Reine and 2 dishes.
    EXPECT_EQ(picker->selection()->pendingSelectedUnitsCount(), 3);
    // Reine was handled before the price was asked, so it is already among the recent entries
    // although nothing was added.
    const auto recents = container.read(recentRoomCatalogEntriesProvider)->value();
    ASSERT_FALSE(recents.isEmpty());
    EXPECT_EQ(recents.front().entry.item.name, "Reine");
}

TEST_F(CatalogPickerTest, LeavingWithSelectionsAsksFirst)
{
    attach(openTableId());
    picker->selection()->setEntryQuantity(refOf("Reine"), 1);
    orderstest::OverlayScript script(picker->overlays());
    // Two attempts to leave: the first answer, false, stays on the page; the second, true, adds
    // the article and closes.
    script.answer(false).answer(true);
    QSignalSpy closed(picker.get(), &RoomOrderCatalogPageModel::closeRequested);
    // Returns false because the decision now rests with the dialog; the page closes later through
    // closeRequested.
    EXPECT_FALSE(picker->selection()->requestClose());
    ASSERT_TRUE(orderstest::waitUntil([&] { return script.asked.size() == 1; }));
    EXPECT_EQ(script.askedProperties[0].value("text"),
              "Vous avez 1 article selectionne. Voulez-vous l'ajouter maintenant, ou annuler le retour ?");
    // "stay" keeps the page and its selection.
    testsupport::drainEvents();
    EXPECT_EQ(picker->overlays()->current(), nullptr);
    EXPECT_EQ(closed.count(), 0);
    EXPECT_EQ(picker->selection()->pendingSelectedUnitsCount(), 1);
    EXPECT_FALSE(picker->selection()->requestClose());
    ASSERT_TRUE(orderstest::waitUntil([&] { return closed.count() == 1; }));
    ASSERT_TRUE(orderstest::waitUntil([&] { return messages().contains("1 article ajoute."); }));
}

// The write ends after the picker closed: its failure and why still reach the user.
TEST_F(CatalogPickerTest, FailedAdditionIsShownAfterThePickerClosed)
{
    const QString tableId = openTableId();
    attach(tableId);
    // Set after the table has been opened, because opening it needs a working store.
    device.documents->setTransactionFault(testsupport::FaultyDocumentStore::Fault::unavailable);
    picker->selection()->setEntryQuantity(refOf("Reine"), 2);
    QSignalSpy closed(picker.get(), &RoomOrderCatalogPageModel::closeRequested);
    picker->selection()->submit();
    // Checked without waiting: with no question to ask, submit requests the close at once and does
    // not wait for the write.
    ASSERT_EQ(closed.count(), 1);
    picker.reset();
    ASSERT_TRUE(orderstest::waitUntil([&] {
        return messages().contains("Echec de l'ajout des articles. Serveur injoignable : l'appareil est hors ligne ou le "
                                   "serveur est arrete.");
    }));
}
