/*
 * Checks saving the list of notes and watching it through a stream provider. The container is
 * pointed at the raw document store, so a test can write the settings document directly, save
 * through the controller and compare what the stream and the document then hold. The second
 * fixture swaps in a store that refuses commits, to see the error answer.
 */
#include "actions_fixture.h"

#include "core/session/session_providers.h"
#include "features/orders/application/manual_notes_providers.h"
#include "platform/docdb/cloud_error.h"
#include "platform/state/provider_container.h"
#include "tests/support/faulty_document_store.h"

#include <gmock/gmock.h>

using namespace orderstest;
using orders::ManualNotesDictionary;
using testsupport::runTask;

namespace {

class ManualNotesTest : public OrdersFixture {
protected:
    state::ProviderContainer m_container;
    const QString m_path = QStringLiteral("restaurants/%1/settings/manual_notes_dictionary").arg(kRestaurantId);

    ManualNotesTest()
    {
        m_container.overrideWithValue(core::documentStoreProvider, std::shared_ptr<docdb::DocumentStore>(m_raw));
        m_container.overrideWithValue(core::activeRestaurantScopeProvider, kRestaurantId);
        m_container.overrideWithValue(core::clockProvider, std::shared_ptr<const core::Clock>(m_clock));
    }
    // Read on demand and not in the constructor, so that the controller is made after a derived
    // fixture has replaced the document store.
    std::shared_ptr<orders::ManualNotesController> controller()
    {
        return m_container.read(orders::manualNotesControllerProvider);
    }
};

} // namespace

TEST_F(ManualNotesTest, SavingMergesTheNotesAndEveryDeviceSeesThem)
{
    // A key that is not part of the notes: it must outlast the save, which a write replacing the
    // whole document would fail.
    writeRaw(m_path, docdb::Map{{"kept", "autre cle"}});
    // Stays empty until the stream has given a value, which tells "nothing yet" from an empty
    // list.
    std::optional<QStringList> seen;
    bool failed = false;
    auto subscription = m_container.listen(orders::manualNotesDictionaryStreamProvider,
                                           [&](const state::AsyncValue<ManualNotesDictionary> &value) {
                                               failed = value.hasError();
                                               if (const auto *dictionary = value.valueOrNull())
                                                   seen = dictionary->notes();
                                           });
    ASSERT_TRUE(waitUntil([&] { return seen.has_value(); }));
    EXPECT_EQ(*seen, QStringList{}) << "a document with keys but no notes holds none";

    const auto result = runTask(controller()->save(ManualNotesDictionary({"Bien cuit", " sans sel "})));
    EXPECT_EQ(result, core::SettingsActionResult::success(QStringLiteral("Dico notes enregistre.")));
    const docdb::Map stored = readRaw(m_path).data;
    EXPECT_EQ(stored.keys(), (QStringList{"kept", "notes", "updatedAt"}));
    EXPECT_EQ(stored.value("notes"), docdb::Value(docdb::Array{"Bien cuit", "sans sel"}));
    EXPECT_TRUE(waitUntil([&] { return seen == QStringList{"Bien cuit", "sans sel"}; }));

    // A text in place of the list must reach listeners as an error, not as an empty list.
    writeRaw(m_path, docdb::Map{{"notes", "pas une liste"}});
    EXPECT_TRUE(waitUntil([&] { return failed; }));
}

class RefusedManualNotesTest : public ManualNotesTest {
protected:
    RefusedManualNotesTest()
    {
        // Every write refused, as a store whose rules deny the user would.
        auto refusing = std::make_shared<testsupport::FaultyDocumentStore>(m_raw);
        refusing->failCommitsWith = docdb::codes::permissionDenied;
        m_container.overrideWithValue(core::documentStoreProvider, std::shared_ptr<docdb::DocumentStore>(refusing));
    }
};

TEST_F(RefusedManualNotesTest, AFailedSaveAnswersTheErrorAndKeepsTheStoredList)
{
    const auto result = runTask(controller()->save(ManualNotesDictionary({"Bien cuit"})));
    EXPECT_FALSE(result.isSuccess);
    EXPECT_EQ(result.message,
              QStringLiteral("Erreur lors de l enregistrement : Acces refuse par le serveur."));
    // No document existed before, so a refused save must not have created one.
    EXPECT_FALSE(readRaw(m_path).exists);
}
