// The cash-register page over an embedded store: edits stay in the working copy until
// saved, refusals are shown, and the drawer test sends what the page holds.
#include "features/general_settings/presentation/cash_register_settings_page_model.h"

#include "signed_in_scope.h"
#include "support/run_task.h"

#include "core/device/device_providers.h"
#include "core/session/session_providers.h"
#include "core/widgets/kit/page_kit.h"
#include "features/payment/data/cash_register_settings_repository.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"
#include "platform/kvstore/file_key_value_store.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using general_settings::CashRegisterSettingsPageModel;
using testsupport::runTask;

// GoogleTest finds this printer by argument-dependent lookup, so it must stand in the global
// namespace, where QString lives, and not in the unnamed one below. With it a failed comparison
// shows the text itself.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Gives each test a manager signed in to restaurant r1, a store of its own in a temporary
// directory, and a page whose working copy is already loaded.
class CashRegisterSettingsPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The overrides come before setScope(), so that the page finds this store and restaurant
        // when it starts to load.
        m_manager.container.overrideWithValue(core::documentStoreProvider, std::shared_ptr<docdb::DocumentStore>(m_store));
        m_manager.container.overrideWithValue(core::activeRestaurantScopeProvider, QStringLiteral("r1"));
        // The device's own boxes, which the printer service reads its device id from.
        m_manager.container.overrideWithValue(
            core::keyValueStoreProvider,
            std::shared_ptr<kvstore::KeyValueStore>(
                std::make_shared<kvstore::FileKeyValueStore>(m_dir.filePath(QStringLiteral("boxes")))));
        const auto messenger = m_manager.container.read(kit::snackBarMessengerProvider);
        // Records each message as it comes on display. The showing() check leaves out changes that
        // only take a message away.
        QObject::connect(messenger.get(), &kit::SnackBarMessenger::currentMessageChanged, [this, messenger] {
            if (messenger->showing())
                m_shown << messenger->currentMessage();
        });
        // The working copy arrives asynchronously; qWaitFor() keeps the event loop turning until
        // it is there, for at most 20 seconds. The tests dereference draft() without a check and
        // rely on this.
        m_page.setScope(&m_manager.scope);
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_page.draft().has_value(); }, 20000));
    }

    // Every message shown or waiting, in order.
    QStringList messages()
    {
        // Messages are shown one at a time, so when two follow closely the second may still be in
        // the queue. Joining both lists lets a test check them without waiting for the first to
        // disappear.
        return m_shown + m_manager.container.read(kit::snackBarMessengerProvider)->queued();
    }

    payment::CashRegisterSettings stored()
    {
        // Reads through a new repository, so the result is what the store holds and not the page's
        // working copy.
        return runTask(payment::CashRegisterSettingsRepository(m_store, QStringLiteral("r1")).fetch());
    }

    // Members are destroyed in reverse order: the page goes before the scope and the store it
    // uses, and the directory goes last, after the database file in it has been let go.
    QTemporaryDir m_dir;
    std::shared_ptr<docdb::SqliteDocumentStore> m_store =
        std::make_shared<docdb::SqliteDocumentStore>(m_dir.filePath(QStringLiteral("store.sqlite")));
    generalsettingstest::SignedInScope m_manager{QStringLiteral("manager")};
    QStringList m_shown;
    CashRegisterSettingsPageModel m_page;
};

} // namespace

TEST_F(CashRegisterSettingsPageTest, RefusedEditsAreShownAndLeaveTheWorkingCopy)
{
    const payment::CashRegisterSettings before = m_page.draft()->settings();
    m_page.methods()->add(QStringLiteral("  "));
    // The order matters: switching off amounts is accepted because percentages remain, and
    // switching off percentages is then refused as they are the last kind left. That is why there
    // are two messages for three calls, the first being for the blank name.
    m_page.discounts()->toggleAmount(false);
    m_page.discounts()->togglePercent(false);
    EXPECT_EQ(messages(), (QStringList{QStringLiteral("Saisissez un nom pour le mode de paiement."),
                                       QStringLiteral("Activez au moins un type de remise (montant ou pourcentage).")}));
    EXPECT_FALSE(m_page.draft()->settings().discountAmountEnabled);
    EXPECT_TRUE(m_page.draft()->settings().discountPercentEnabled);
    EXPECT_EQ(m_page.draft()->settings().paymentMethods, before.paymentMethods);
    EXPECT_EQ(m_page.drawer()->portHint(), QStringLiteral("Vide = 9100"));
    EXPECT_EQ(m_page.drawer()->ipHint(), QStringLiteral("Ex: 192.168.1.50"));
    // Nothing is stored before a save.
    EXPECT_TRUE(stored().discountAmountEnabled);
}

TEST_F(CashRegisterSettingsPageTest, TheDrawerTestSendsTheUnsavedSettings)
{
    // Plays the cash drawer: a plain TCP server on a port chosen by the system that collects the
    // bytes sent to it.
    QTcpServer drawer;
    ASSERT_TRUE(drawer.listen(QHostAddress::LocalHost));
    QByteArray received;
    QObject::connect(&drawer, &QTcpServer::newConnection, [&] {
        QTcpSocket *socket = drawer.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, [&, socket] { received += socket->readAll(); });
    });

    m_page.drawer()->setEnabled(true);
    m_page.drawer()->setIp(QStringLiteral(" 127.0.0.1 "));
    m_page.drawer()->setPort(QString::number(drawer.serverPort()));
    m_page.drawer()->setKickHex(QStringLiteral("1B 70 00 19 FA"));
    runTask(m_page.drawer()->testNow());
    // The end of the task does not mean that the bytes have been read on this side, and TCP may
    // deliver them in pieces. Waiting for all five, the length of the hex text above, keeps the
    // comparison from running too early.
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() >= 5; }, 20000));
    EXPECT_EQ(received, QByteArray::fromHex("1B700019FA"));
    EXPECT_EQ(messages().value(0), QStringLiteral("Tiroir caisse ouvert (127.0.0.1:%1).").arg(drawer.serverPort()));
    EXPECT_FALSE(m_page.drawer()->testing());
    // The drawer was opened with the page's values, while the store still has it disabled.
    EXPECT_FALSE(stored().cashDrawerEnabled);

    runTask(m_page.saveNow());
    // value(1) gives an empty string when there is no second message, so the check fails instead
    // of reading out of range.
    EXPECT_EQ(messages().value(1), QStringLiteral("Reglages caisse enregistres."));
    EXPECT_EQ(stored().cashDrawerIp, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(stored().cashDrawerPort, drawer.serverPort());
}

TEST(CashRegisterSettingsPageAccessTest, StaffGetNoWorkingCopyAndSaveNothing)
{
    QTemporaryDir dir;
    const auto store = std::make_shared<docdb::SqliteDocumentStore>(dir.filePath(QStringLiteral("store.sqlite")));
    generalsettingstest::SignedInScope staff(QStringLiteral("staff"));
    staff.container.overrideWithValue(core::documentStoreProvider, std::shared_ptr<docdb::DocumentStore>(store));
    staff.container.overrideWithValue(core::activeRestaurantScopeProvider, QStringLiteral("r1"));
    CashRegisterSettingsPageModel page;
    page.setScope(&staff.scope);
    EXPECT_FALSE(page.canManage());
    // With no working copy to change, the edit and the save that follows must both pass without
    // effect.
    page.drawer()->setEnabled(true);
    runTask(page.saveNow());
    EXPECT_FALSE(page.draft().has_value());
    // Reads the raw document, because the repository returns default settings when nothing is
    // stored and so could not show whether the save wrote anything.
    const auto stored = runTask(store->getDocument(QStringLiteral("restaurants/r1/settings/cash_register"), docdb::Source::Server));
    EXPECT_TRUE(stored.data.isEmpty());
}
