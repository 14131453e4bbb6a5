// Two devices of one restaurant, on one embedded database file and through a document
// server: a manager's cash-register page, open since before an administrator changed the
// discount cap on another device, saves its payment methods without undoing that cap.
#include "features/general_settings/presentation/cash_register_settings_page_model.h"

#include "signed_in_scope.h"
#include "support/run_task.h"
#include "support/two_device_documents.h"

#include "core/session/session_providers.h"
#include "features/payment/data/cash_register_settings_repository.h"

#include <QTest>

#include <gtest/gtest.h>

using general_settings::CashRegisterSettingsPageModel;
using testsupport::Backend;
using testsupport::runTask;

namespace {

// One signed-in device with its own scope, store handle and page. Both devices use restaurant r1,
// so they meet in the same settings document.
struct Device {
    Device(const QString &role, std::shared_ptr<docdb::DocumentStore> documents)
        : signedIn(role), documents(std::move(documents))
    {
        // Needs this->, since the parameter of the same name hides the member and has already been
        // moved from.
        signedIn.container.overrideWithValue(core::documentStoreProvider, this->documents);
        signedIn.container.overrideWithValue(core::activeRestaurantScopeProvider, QStringLiteral("r1"));
        page.setScope(&signedIn.scope);
    }
    // The page is declared last so that it is destroyed first, while its scope and store still
    // exist.
    generalsettingstest::SignedInScope signedIn;
    std::shared_ptr<docdb::DocumentStore> documents;
    CashRegisterSettingsPageModel page;
};

class CashRegisterTwoDevicesTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        // Only the remote backend needs a document server, so the check comes before any documents
        // are set up.
        if (GetParam() == Backend::remote)
            ORVANEL_SKIP_WITHOUT_DOCUMENT_SERVER();
        m_documents = std::make_unique<testsupport::TwoDeviceDocuments>(GetParam());
    }

    std::shared_ptr<docdb::DocumentStore> openStore(const QString &name) { return m_documents->open(name); }

    payment::CashRegisterSettings storedOn(const Device &device)
    {
        // Reads through the given device's own store, so a check on one device proves that the
        // other's save reached it.
        return runTask(payment::CashRegisterSettingsRepository(device.documents, QStringLiteral("r1")).fetch());
    }

    std::unique_ptr<testsupport::TwoDeviceDocuments> m_documents;
};

} // namespace

TEST_P(CashRegisterTwoDevicesTest, AManagersSaveKeepsTheAdministratorsNewDiscountCap)
{
    Device administrator(QStringLiteral("admin"), openStore(QStringLiteral("admin")));
    Device manager(QStringLiteral("manager"), openStore(QStringLiteral("manager")));
    // Both pages must have loaded before the administrator saves. Otherwise the manager's working
    // copy could already hold the new cap, and the test would prove nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return administrator.page.draft() && manager.page.draft(); }, 20000));
    EXPECT_TRUE(administrator.page.canManageDiscounts());
    EXPECT_FALSE(manager.page.canManageDiscounts());
    EXPECT_TRUE(manager.page.canManage());

    administrator.page.discounts()->toggle(true);
    administrator.page.discounts()->setMaxPercent(40);
    runTask(administrator.page.saveNow());
    // Read on the manager's device: the new cap is visible there before the manager saves, so the
    // save below really could overwrite it.
    ASSERT_EQ(storedOn(manager).maxDiscountPercent, 40);

    // The manager's page still shows its working copy, and saves its own change.
    manager.page.methods()->add(QStringLiteral("Ticket Restaurant"));
    // The page still holds 100, the cap from when it was opened, since its working copy is not
    // refreshed by the other device's save.
    EXPECT_EQ(manager.page.discounts()->maxPercent(), 100);
    runTask(manager.page.saveNow());
    EXPECT_EQ(manager.page.discounts()->maxPercent(), 100);

    const payment::CashRegisterSettings stored = storedOn(administrator);
    // The manager's copy says 100 but the store keeps 40: a save by someone who may not manage
    // discounts leaves the stored discount settings alone. The added payment method does get
    // through.
    EXPECT_EQ(stored.maxDiscountPercent, 40);
    EXPECT_TRUE(stored.discountsEnabled);
    // The key is made from the name typed in, in lower case with an underscore for the space.
    EXPECT_EQ(stored.paymentMethods.last().key, QStringLiteral("ticket_restaurant"));

    // An administrator's save writes the working copy as it stands, as a whole.
    administrator.page.discounts()->setMaxPercent(25);
    // The administrator's copy was loaded before the manager added a payment method, so this save
    // sets the cap to 25 and also replaces the list with one that lacks it.
    runTask(administrator.page.saveNow());
    EXPECT_EQ(storedOn(manager).maxDiscountPercent, 25);
    EXPECT_NE(storedOn(manager).paymentMethods.last().key, QStringLiteral("ticket_restaurant"));
}

// Runs the test once for each backend and uses the backend's name as the suffix of the test name.
INSTANTIATE_TEST_SUITE_P(Backends, CashRegisterTwoDevicesTest, ::testing::Values(Backend::embedded, Backend::remote),
                         [](const auto &info) { return testsupport::backendName(info.param); });
