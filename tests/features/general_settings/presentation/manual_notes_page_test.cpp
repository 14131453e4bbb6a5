/*
 * Drives the notes dictionary page model against a real SQLite document store in a temporary
 * folder, signed in as a manager of restaurant r1. Each test changes notes through the page, then
 * waits for the resulting list or snack bar messages, because saves complete asynchronously. The
 * outcome is checked on two sides: what the page shows, and what a direct read of the stored
 * document gives back.
 */
#include "features/general_settings/presentation/manual_notes_dictionary_page_model.h"

#include "core/session/session_providers.h"
#include "core/widgets/kit/page_kit.h"
#include "core/widgets/view_model/provider_scope.h"
#include "features/auth/application/auth_providers.h"
#include "features/orders/application/manual_notes_providers.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"
#include "platform/state/provider_container.h"
#include "support/run_task.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using general_settings::ManualNotesDictionaryPageModel;

namespace {

// The list a fresh store yields, in display order. The tests address notes by index into it, so
// reordering it changes what they edit and delete.
const QStringList defaults{"Sans oignon", "Sans tomate", "Sauce a part", "Bien cuit", "A point", "Sans glacons"};

class ManualNotesPageTest : public ::testing::Test {
protected:
    // Declaration order matters: the store's path comes from dir, and destruction runs in reverse,
    // so page, scope and container go before the store and its folder.
    QTemporaryDir dir;
    std::shared_ptr<docdb::SqliteDocumentStore> store =
        std::make_shared<docdb::SqliteDocumentStore>(dir.filePath(QStringLiteral("store.sqlite")));
    state::ProviderContainer container;
    view_model::ProviderScope scope{container};
    ManualNotesDictionaryPageModel page;

    void SetUp() override
    {
        container.overrideWithValue(core::documentStoreProvider, std::shared_ptr<docdb::DocumentStore>(store));
        container.overrideWithValue(core::activeRestaurantScopeProvider, QStringLiteral("r1"));
        signInAs(QStringLiteral("manager"));
        // The overrides come first, so the page's first load already finds the store, the
        // restaurant and the manager profile.
        page.setScope(&scope);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page.loading(); }, 10'000));
    }

    void signInAs(const QString &role)
    {
        auth::AppUserProfile profile;
        profile.uid = QStringLiteral("u1");
        profile.role = role;
        profile.restaurantId = QStringLiteral("r1");
        container.overrideWithValue(auth::currentUserProfileProvider, std::optional<auth::AppUserProfile>(profile));
    }

    // The snack bar shows one message at a time, so the shown one and the waiting ones are joined
    // to count every save still announced.
    QStringList messages()
    {
        const auto messenger = container.read(kit::snackBarMessengerProvider);
        QStringList all;
        if (messenger->showing())
            all.append(messenger->currentMessage());
        return all + messenger->queued();
    }

    bool shows(const QStringList &notes) { return QTest::qWaitFor([&] { return page.notes() == notes; }, 10'000); }
    QStringList stored()
    {
        const auto snapshot = testsupport::runTask(store->getDocument(QStringLiteral("restaurants/r1/settings/manual_notes_dictionary")));
        return orders::ManualNotesDictionary::fromMap(snapshot.exists ? std::optional(snapshot.data) : std::nullopt).notes();
    }
};

TEST_F(ManualNotesPageTest, ADuplicateInAnotherCaseSavesTheListUnchanged)
{
    ASSERT_TRUE(shows(defaults));
    // Trimmed and compared without case, this equals "Sans oignon". The save is still confirmed,
    // but the list keeps its six notes and the original spelling.
    page.addNote(QStringLiteral("  sans oignon "));
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages().size() == 1; }, 10'000));
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Dico notes enregistre.")});
    EXPECT_EQ(stored(), defaults);
    EXPECT_TRUE(shows(defaults));
}

TEST_F(ManualNotesPageTest, QuickChangesEachApplyToTheNewestList)
{
    ASSERT_TRUE(shows(defaults));
    page.addNote(QStringLiteral(" Sauce piquante "));
    page.deleteNote(0);
    // Index 1 refers to the list still on screen, where it is "Sans tomate". Counted after the
    // deletion it would hit "Sauce a part", so the expected list shows that the edit follows the
    // note, not the position.
    page.editNote(1, QStringLiteral("Sans tomates"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages().size() == 3; }, 10'000));
    const QStringList expected{"Sans tomates", "Sauce a part", "Bien cuit", "A point", "Sans glacons", "Sauce piquante"};
    EXPECT_EQ(stored(), expected);
    EXPECT_TRUE(shows(expected));
}

TEST_F(ManualNotesPageTest, EditingIntoAnotherNoteKeepsTheEarlierOne)
{
    // Index 3 is "Bien cuit". Its new text matches note 0, so the earlier "Sans oignon" stays as
    // written and the edited entry disappears. Below, the edited note is the earlier one: "a
    // point" stays at 0 and the later "A point" goes.
    page.editNote(3, QStringLiteral("SANS OIGNON"));
    ASSERT_TRUE(shows({"Sans oignon", "Sans tomate", "Sauce a part", "A point", "Sans glacons"}));
    page.editNote(0, QStringLiteral("a point"));
    EXPECT_TRUE(shows({"a point", "Sans tomate", "Sauce a part", "Sans glacons"}));
}

TEST_F(ManualNotesPageTest, BlankNotesAndStaffAreRefused)
{
    EXPECT_EQ(ManualNotesDictionaryPageModel::validateNote(QStringLiteral("   ")), QStringLiteral("Entrez une note."));
    EXPECT_EQ(ManualNotesDictionaryPageModel::validateNote(QStringLiteral("x")), QString());
    EXPECT_EQ(ManualNotesDictionaryPageModel::deleteQuestion(QStringLiteral("Bien cuit")),
              QStringLiteral("Voulez-vous supprimer \"Bien cuit\" du dictionnaire ?"));
    EXPECT_TRUE(page.canManage());
    // The page is already attached, so this checks that the right is withdrawn live when the
    // profile changes.
    signInAs(QStringLiteral("staff"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !page.canManage(); }, 10'000));
}

} // namespace
