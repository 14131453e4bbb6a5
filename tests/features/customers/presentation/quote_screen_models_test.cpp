/*
 * Exercises the models behind the quote screens without loading QML: the draft dialog with its
 * dates and customer fields, the export sheet, and the host that shows one after the other.
 * Callbacks replace the customer store and a recording launcher replaces the device's
 * applications, while the host test writes its quote to a real repository. The dialogs get a fixed
 * instant, from which the default validity and the pickers' bounds follow. Results that may come
 * later are awaited on signals, with the count tested before waiting.
 */
#include "features/payment/presentation/customer_account_form_model.h"
#include "features/customers/presentation/quote_creation_host_model.h"
#include "features/customers/presentation/quote_draft_dialog_model.h"
#include "features/customers/presentation/quote_export_sheet_model.h"
#include "features/orders/data/quotes_repository.h"

#include "support/fake_clock.h"
#include "core/widgets/navigation/navigator_key.h"
#include "support/run_task.h"
#include "support/test_store.h"
#include "tests/features/orders/support/quote_samples.h"
#include "tests/support/wait_limit.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace customers;
using namespace orders;

namespace {

// Records each URL before answering, so the list counts attempts, including those refused when
// opens is false.
class RecordingLauncher final : public plugins::UrlLauncherPlugin {
public:
    bool launchUrl(const QUrl &url) override
    {
        launched << url;
        return opens;
    }
    QList<QUrl> launched;
    bool opens = true;
};

// The type and the remaining fields keep their defaults; a test that needs a business account sets
// the type afterwards.
orders::CustomerAccount account(const QString &id, const QString &name, const QString &phone,
                                const QString &email = {})
{
    orders::CustomerAccount customer;
    customer.id = id;
    customer.displayName = name;
    customer.phone = phone;
    customer.email = email;
    return customer;
}

const QDateTime now(QDate(2025, 1, 31), QTime(10, 30));

// Makes a store callback that returns the account under a fixed id. With fail set, the exception
// is raised inside the coroutine, so it reaches the model when the task is awaited, as a failed
// write would.
QuoteDraftDialogModel::StoreCustomer storeAs(QString id, bool fail = false)
{
    return [id, fail](orders::CustomerAccount customer) -> QCoro::Task<orders::CustomerAccount> {
        if (fail)
            throw std::runtime_error("hors ligne");
        customer.id = id;
        co_return customer;
    };
}

} // namespace

TEST(QuoteDraftDialogModelTest, FieldsDatesAndTheLinkedCustomerMakeTheDraft)
{
    auto order = customerstest::quotableOrder();
    order.tableNote = QStringLiteral("Anniversaire Lea");
    QuoteDraftDialogModel dialog(QuoteDraftForm::forOrder(order, now), {account("k1", "Traiteur Roux", "0611")},
                                 storeAs("k2"), now);
    EXPECT_EQ(dialog.eventLabel(), "Anniversaire Lea");
    EXPECT_EQ(dialog.dates()->eventDateText(), "Non renseignee");
    // The default validity is 30 days after the fixed date: 31 January 2025 + 30 days = 2 March
    // 2025.
    EXPECT_EQ(dialog.dates()->validityText(), "02/03/2025");
    EXPECT_TRUE(dialog.customer()->linkedChipText().isEmpty());

    dialog.customer()->chooseCustomer(QStringLiteral("k1"));
    // Typing over the name keeps the link to k1. The chip shows the typed name without its outer
    // spaces, and the draft carries both the id and the new name.
    dialog.customer()->setCustomerName(QStringLiteral(" Roux traiteur "));
    EXPECT_EQ(dialog.customer()->linkedChipText(), "Client lie : Roux traiteur");
    // A decimal comma is accepted: "150,5" becomes 150.5 in the draft.
    dialog.setDepositText(QStringLiteral("150,5"));

    // Outside the pickers' bounds a day changes nothing.
    dialog.dates()->pickEventDate(QDate(2025, 1, 29));
    // 29 January is two days before the fixed date and is refused, so the field stays unset.
    EXPECT_FALSE(dialog.dates()->hasEventDate());
    dialog.dates()->pickEventDate(QDate(2025, 6, 14));
    EXPECT_EQ(dialog.dates()->eventDateText(), "14/06/2025");
    // One year and one day after the fixed date is too late, so the earlier validity stays.
    dialog.dates()->pickValidity(QDate(2026, 2, 1));
    EXPECT_EQ(dialog.dates()->validityText(), "02/03/2025");
    dialog.dates()->pickValidity(QDate(2025, 2, 15));

    QSignalSpy finished(&dialog, &QuoteDraftDialogModel::finished);
    // The first answer wins: the cancel that follows neither emits finished again nor clears the
    // draft.
    dialog.accept();
    dialog.cancel();
    ASSERT_EQ(finished.count(), 1);
    const auto draft = dialog.result();
    ASSERT_TRUE(draft.has_value());
    EXPECT_EQ(draft->customer.customerId, "k1");
    EXPECT_EQ(draft->customer.name, "Roux traiteur");
    EXPECT_DOUBLE_EQ(draft->depositAmount, 150.5);
    // Picked days are kept as midnight, without the 10:30 of the fixed instant.
    EXPECT_EQ(draft->eventDate, QDateTime(QDate(2025, 6, 14), QTime(0, 0)));
    EXPECT_EQ(draft->validUntil, QDateTime(QDate(2025, 2, 15), QTime(0, 0)));
}

TEST(QuoteDraftDialogModelTest, ClearingTheEventDateAndCancellingGiveNoDateAndNoDraft)
{
    QuoteDraftDialogModel dialog(QuoteDraftForm::forOrder(customerstest::quotableOrder(), now), {}, storeAs("k"), now);
    // With no account to offer, the picker cannot be opened.
    EXPECT_FALSE(dialog.customer()->canChooseCustomer());
    dialog.dates()->pickEventDate(QDate(2025, 2, 1));
    dialog.dates()->clearEventDate();
    EXPECT_EQ(dialog.dates()->eventDateText(), "Non renseignee");
    dialog.cancel();
    EXPECT_TRUE(dialog.isFinished());
    // A cancelled dialog is finished too, so a caller has to look at the result to tell the two
    // endings apart.
    EXPECT_FALSE(dialog.result().has_value());
}

TEST(QuoteDraftDialogModelTest, ThePickerFiltersAndDescribesItsRows)
{
    auto business = account("k2", "Societe Alpha", "", "contact@alpha.fr");
    business.type = orders::CustomerAccountType::business;
    QuoteDraftDialogModel dialog(QuoteDraftForm{}, {account("k1", "Mme Dupont", "0612", "d@x.fr"), business},
                                 storeAs("k"), now);
    // An empty filter lists every account.
    EXPECT_EQ(dialog.customer()->pickerRows(QString()).size(), 2);
    // Case and outer spaces are ignored, so "  ALPHA " matches "Societe Alpha".
    const auto rows = dialog.customer()->pickerRows(QStringLiteral("  ALPHA "));
    ASSERT_EQ(rows.size(), 1);
    const auto row = rows.first().toMap();
    EXPECT_EQ(row.value("id").toString(), "k2");
    // Details join phone and e-mail with " - " and skip an empty part: here the e-mail stands
    // alone, below both appear.
    EXPECT_EQ(row.value("details").toString(), "contact@alpha.fr");
    EXPECT_TRUE(row.value("business").toBool());
    EXPECT_EQ(dialog.customer()->pickerRows(QStringLiteral("Dupont")).first().toMap().value("details").toString(), "0612 - d@x.fr");
    EXPECT_TRUE(dialog.customer()->pickerRows(QStringLiteral("zzz")).isEmpty());
}

TEST(QuoteDraftDialogModelTest, NouveauStoresTheFormsAccountAndLinksIt)
{
    QuoteDraftForm form;
    form.customerName = QStringLiteral(" Martin ");
    form.phone = QStringLiteral("0699");
    QuoteDraftDialogModel dialog(form, {}, storeAs("new-1"), now);
    payment::CustomerAccountFormModel accountForm;
    dialog.customer()->prefillNewCustomer(&accountForm);
    // The form opens on the quote's customer, as an account to edit before it is stored.
    EXPECT_EQ(accountForm.title(), "Modifier client");
    EXPECT_EQ(accountForm.submitLabel(), "Enregistrer");
    // The quote has a single name field; its trimmed text goes into the last name, and the first
    // name is left for the user to add.
    EXPECT_EQ(accountForm.property("lastName").toString(), "Martin");
    EXPECT_EQ(accountForm.property("phone").toString(), "0699");
    EXPECT_EQ(accountForm.property("country").toString(), "France");

    accountForm.setProperty("firstName", QStringLiteral("Paul"));
    // The spy is set up before the call because this store callback completes without suspending,
    // so the signal may be emitted before createCustomer returns.
    QSignalSpy customers(dialog.customer(), &QuoteCustomerFields::customersChanged);
    dialog.customer()->createCustomer(&accountForm);
    ASSERT_TRUE(customers.count() == 1 || customers.wait(testsupport::kWaitLimitMs));
    // The dialog started with no accounts; the stored one joins its list, which makes choosing
    // possible.
    EXPECT_TRUE(dialog.customer()->canChooseCustomer());
    EXPECT_EQ(dialog.customer()->linkedChipText(), "Client lie : Martin Paul");
    dialog.accept();
    // The id comes from the store's answer, not from the form, which had none to give.
    EXPECT_EQ(dialog.result()->customer.customerId, "new-1");
    EXPECT_EQ(dialog.result()->customer.phone, "0699");

    // The same form against a store that throws: the failed account must be neither listed nor
    // linked.
    QuoteDraftDialogModel failing(form, {}, storeAs("x", true), now);
    QSignalSpy unchanged(failing.customer(), &QuoteCustomerFields::changed);
    failing.customer()->createCustomer(&accountForm);
    // An absent signal cannot be waited for, so pending events are run before checking that
    // nothing was emitted.
    QCoreApplication::processEvents();
    EXPECT_EQ(unchanged.count(), 0);
    EXPECT_FALSE(failing.customer()->canChooseCustomer());
    EXPECT_TRUE(failing.customer()->linkedChipText().isEmpty());
}

TEST(QuoteExportSheetModelTest, ButtonsFollowTheContactsAndEachActionClosesTheSheetFirst)
{
    auto quote = customerstest::sampleQuote();
    RecordingLauncher launcher;
    QTemporaryDir folder;
    {
        QuoteExportSheetModel sheet(quote, restaurant::RestaurantProfile::defaults(), &launcher, folder.path());
        EXPECT_EQ(sheet.title(), "Exporter DEV-20250131-4521-0012");
        EXPECT_FALSE(sheet.mailEnabled());
        EXPECT_TRUE(sheet.phoneEnabled());
        QSignalSpy closed(&sheet, &QuoteExportSheetModel::closed);
        // Even without an address the action closes the sheet, but no URL is launched.
        sheet.openEmail();
        EXPECT_EQ(closed.count(), 1);
        EXPECT_TRUE(launcher.launched.isEmpty());
    }
    // The text after "?" must not become a query item of the mailto link, where it would add a
    // hidden recipient. A phone made of spaces counts as no phone.
    quote.customer.email = QStringLiteral(" a@b.fr?bcc=x@y ");
    quote.customer.phone = QStringLiteral("  ");
    QuoteExportSheetModel sheet(quote, restaurant::RestaurantProfile::defaults(), &launcher, folder.path());
    EXPECT_TRUE(sheet.mailEnabled());
    EXPECT_FALSE(sheet.phoneEnabled());
    sheet.openEmail();
    sheet.openSms();
    // One launch after two actions: the e-mail went out and the SMS, having no number, did not.
    ASSERT_EQ(launcher.launched.size(), 1);
    EXPECT_EQ(launcher.launched[0].scheme(), "mailto");
    EXPECT_FALSE(QUrlQuery(launcher.launched[0]).hasQueryItem(QStringLiteral("bcc")));
}

// The screen says where the file went, and says so again when no viewer took it.
TEST(QuoteExportSheetModelTest, ThePdfIsSavedUnderTheQuoteNumberOpenedAndItsPlaceSaid)
{
    // Runs once with a viewer that takes the file and once with one that refuses it.
    for (const bool opens : {true, false}) {
        RecordingLauncher launcher;
        launcher.opens = opens;
        QTemporaryDir folder;
        // The Devis folder does not exist yet, so saving has to create it.
        QuoteExportSheetModel sheet(customerstest::sampleQuote(), restaurant::RestaurantProfile::defaults(), &launcher,
                                    folder.path() + QStringLiteral("/Devis"));
        QSignalSpy saved(&sheet, &QuoteExportSheetModel::pdfSaved);
        QSignalSpy messages(&sheet, &QuoteExportSheetModel::messageRequested);
        sheet.sharePdf();
        // The sheet is closed by the time sharePdf returns, but the object must stay alive, as the
        // outcome is told through its signals.
        EXPECT_TRUE(sheet.isClosed());
        const int expected = opens ? 1 : 2;
        // Stops at the expected count or when a wait times out, so a missing message fails the
        // comparison below instead of hanging.
        while (messages.count() < expected && messages.wait(testsupport::kWaitLimitMs)) {
        }
        ASSERT_EQ(saved.count(), 1);
        const QString path = saved.first().first().toString();
        EXPECT_EQ(path, folder.path() + QStringLiteral("/Devis/DEV-20250131-4521-0012.pdf"));
        QFile pdf(path);
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
        // The leading bytes show that a PDF was written, not just an empty file with the right
        // name.
        EXPECT_TRUE(pdf.read(5) == "%PDF-");
        ASSERT_EQ(launcher.launched.size(), 1);
        EXPECT_EQ(launcher.launched[0], QUrl::fromLocalFile(path));
        // The first message is the same in both runs. A refused launch adds a second one that
        // repeats the path, since the user then has to find the file alone.
        QStringList shown{QStringLiteral("PDF enregistre : ") + path};
        if (!opens)
            shown << QStringLiteral("PDF enregistre : ") + path
                    + QStringLiteral(". Aucune application n'a pu l'ouvrir sur cet appareil.");
        QStringList said;
        for (const auto &message : messages)
            said << message.first().toString();
        EXPECT_EQ(said, shown);
    }
}

// A folder that cannot be written is said, not only logged.
TEST(QuoteExportSheetModelTest, APdfThatCouldNotBeSavedIsSaid)
{
    RecordingLauncher launcher;
    QTemporaryDir folder;
    // A plain file in the folder's place makes the save fail whatever rights the user running the
    // tests has.
    QFile blocker(folder.path() + QStringLiteral("/Devis"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    QuoteExportSheetModel sheet(customerstest::sampleQuote(), restaurant::RestaurantProfile::defaults(), &launcher,
                                blocker.fileName());
    QSignalSpy messages(&sheet, &QuoteExportSheetModel::messageRequested);
    sheet.sharePdf();
    ASSERT_TRUE(messages.count() == 1 || messages.wait(testsupport::kWaitLimitMs));
    // The start alone is compared, because what follows includes a temporary path that changes
    // from run to run.
    EXPECT_TRUE(messages.first().first().toString().startsWith(QStringLiteral("PDF du devis non enregistre dans ")))
        << messages.first().first().toString().toStdString();
    EXPECT_TRUE(launcher.launched.isEmpty());
}

TEST(QuoteCreationHostModelTest, TheDraftDialogThenTheExportSheetAndTheOrderPageLeft)
{
    testsupport::TestStore test;
    // The fixed clock makes the date part of the quote number predictable: 20250131.
    auto clock = std::make_shared<core::FakeClock>(QDateTime(QDate(2025, 1, 31), QTime(10, 30), Qt::LocalTime));
    auto quotes = std::make_shared<QuotesRepository>(test.store, QStringLiteral("resto-1"), clock, clock);
    QuoteCreationServices services;
    // Gives a quotable order for whatever id is asked, so no session has to be stored.
    services.readSession = [](const QString &id) -> std::optional<orders::RoomTableState> {
        return customerstest::quotableOrder(id);
    };
    services.quotes = [quotes] { return quotes; };
    // Captured by reference in the callback below, so it is declared before the host and outlives
    // it.
    QStringList marked;
    services.markConvertedToQuote = [&marked](QString quoteId, QString) -> QCoro::Task<void> {
        marked << quoteId;
        co_return;
    };
    services.readCustomers = []() -> QCoro::Task<QList<orders::CustomerAccount>> {
        co_return QList<orders::CustomerAccount>{account("k1", "Mme Dupont", "0612344521")};
    };
    services.profile = [] { return restaurant::RestaurantProfile::defaults(); };
    RecordingLauncher launcher;
    QuoteCreationHostModel host;
    host.useServices(services, storeAs("k"), &launcher, QString());

    QSignalSpy messages(&host, &QuoteCreationHostModel::messageRequested);
    QSignalSpy popped(&navigation::appRootNavigatorKey(), &navigation::NavigatorKey::popRequested);
    // A QPointer turns null if the sheet is deleted, so the test can tell a sheet that is gone
    // from one that is there.
    QPointer<QuoteExportSheetModel> sheet;
    // Plays the user: the dialog is answered inside the signal that asks for it, and the quote
    // flow continues from there.
    QObject::connect(&host, &QuoteCreationHostModel::draftDialogRequested, &host, [](QuoteDraftDialogModel *dialog) {
        EXPECT_TRUE(dialog->customer()->canChooseCustomer());
        dialog->customer()->chooseCustomer(QStringLiteral("k1"));
        dialog->accept();
    });
    QObject::connect(&host, &QuoteCreationHostModel::exportSheetRequested, &host,
                     [&sheet](QuoteExportSheetModel *shown) { sheet = shown; });
    host.createQuote(QStringLiteral("table_9"));
    // This spy covers a sheet requested later, while the pointer set by the connection above
    // covers one requested during createQuote. No events run between the two lines, so neither
    // case is missed.
    QSignalSpy exportShown(&host, &QuoteCreationHostModel::exportSheetRequested);
    ASSERT_TRUE(sheet || exportShown.wait(testsupport::kWaitLimitMs));
    // The store starts empty, so the first quote number ends in 0001.
    EXPECT_EQ(sheet->title(), "Exporter DEV-20250131-4521-0001");
    EXPECT_EQ(marked.size(), 1);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.first().first().toString(), "Devis DEV-20250131-4521-0001 cree.");
    // The order page must stay while the export sheet is shown; it is left after an action closes
    // the sheet.
    EXPECT_EQ(popped.count(), 0);
    sheet->openSms();
    // Lets events queued by the closing sheet run before the page's departure is counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(popped.count(), 1);
    EXPECT_EQ(launcher.launched.size(), 1);
}
