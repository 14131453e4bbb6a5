/*
 * Turns a request for a quote on a table into a run of the creation flow and supplies the dialogs
 * it waits on. scopeAttached() takes the services from the container and listens for requests;
 * createQuote() starts the flow with a fresh host object. That host creates each dialog or sheet
 * as a child of the model, hands it to QML by signal and suspends until it reports its end. Until
 * services are set, requests are ignored.
 */
#include "quote_creation_host_model.h"

#include "core/device/device_providers.h"
#include "features/orders/application/quote_creation_entry.h"
#include "features/orders/application/quotes_providers.h"
#include "features/customers/presentation/quote_draft_dialog_model.h"
#include "features/customers/presentation/quote_export_sheet_model.h"
#include "features/orders/application/customer_accounts_providers.h"

#include "core/widgets/kit/page_kit.h"
#include "core/widgets/navigation/navigator_key.h"
#include "platform/state/provider_container.h"

#include <QCoro/QCoroSignal>

#include <QPointer>

namespace customers {

// The dialogs of one creation, shown by QML through the host model's signals.
class QmlQuoteCreationHost : public orders::QuoteCreationHost {
public:
    explicit QmlQuoteCreationHost(QuoteCreationHostModel *model) : m_model(model) {}

    bool isShown() const override { return !m_model.isNull(); }

    QCoro::Task<std::optional<orders::QuoteDraft>> askQuoteDraft(orders::RoomTableState order,
                                                                 QList<orders::CustomerAccount> customers) override
    {
        // One instant serves both the form and the dialog's date bounds, so they agree even around
        // midnight.
        const QDateTime now = QDateTime::currentDateTime();
        // Guarded because the dialog is a child of the model and can be destroyed during the wait.
        QPointer<QuoteDraftDialogModel> dialog = new QuoteDraftDialogModel(
            orders::QuoteDraftForm::forOrder(order, now), std::move(customers), m_model->m_storeCustomer, now, m_model);
        emit m_model->draftDialogRequested(dialog);
        // A handler may finish the dialog while the signal above is being delivered; waiting then
        // would be for a signal already sent.
        if (!dialog->isFinished())
            co_await qCoro(dialog.data(), &QuoteDraftDialogModel::finished);
        if (!dialog)
            co_return std::nullopt;
        const auto draft = dialog->result();
        // Deleted later rather than at once, since this code may be running inside the dialog's
        // own finished signal. The result has been copied by then.
        dialog->deleteLater();
        co_return draft;
    }

    QCoro::Task<void> showQuoteExportActions(orders::QuoteDocument quote,
                                             restaurant::RestaurantProfile profile) override
    {
        // The sheet outlives this wait: its actions run after it closed.
        auto *sheet = new QuoteExportSheetModel(std::move(quote), std::move(profile), m_model->m_launcher,
                                                m_model->m_pdfFolder, m_model);
        QPointer<QuoteExportSheetModel> guard(sheet);
        // Connected to the model rather than to this host, so messages from actions that run after
        // the wait still get through.
        QObject::connect(sheet, &QuoteExportSheetModel::messageRequested, m_model,
                         &QuoteCreationHostModel::messageRequested);
        emit m_model->exportSheetRequested(sheet);
        if (!sheet->isClosed())
            co_await qCoro(sheet, &QuoteExportSheetModel::closed);
    }

    void showMessage(QString message) override
    {
        // The flow may outlive the model; its message is then dropped.
        if (m_model)
            emit m_model->messageRequested(message);
    }

    void closePage() override { navigation::appRootNavigatorKey().maybePop(); }

private:
    QPointer<QuoteCreationHostModel> m_model;
};

QuoteCreationHostModel::QuoteCreationHostModel(QObject *parent) : ScopedViewModel(parent)
{
    // The messenger is looked up for each message, so the scope of that moment counts. Without one
    // nothing is shown here, though other listeners still receive the signal.
    connect(this, &QuoteCreationHostModel::messageRequested, this, [this](const QString &message) {
        if (auto *messenger = kit::messengerOf(scope()))
            messenger->show(message);
    });
}

QuoteCreationHostModel::~QuoteCreationHostModel()
{
    // Cut before the members are destroyed; QObject would drop the connection only afterwards.
    disconnect(m_entryConnection);
}

void QuoteCreationHostModel::useServices(
    orders::QuoteCreationServices creation,
    std::function<QCoro::Task<orders::CustomerAccount>(orders::CustomerAccount)> storeCustomer,
    plugins::UrlLauncherPlugin *launcher, QString pdfFolder)
{
    m_creation = std::move(creation);
    m_storeCustomer = std::move(storeCustomer);
    m_launcher = launcher;
    m_pdfFolder = std::move(pdfFolder);
}

void QuoteCreationHostModel::scopeAttached()
{
    auto &providers = *container();
    // The lambda keeps a reference to the container, which must therefore outlive any use of
    // m_storeCustomer.
    useServices(orders::QuoteCreationServices::fromContainer(providers),
                [&providers](orders::CustomerAccount account) -> QCoro::Task<orders::CustomerAccount> {
                    // Read at each call rather than once at attachment, and held in a local while
                    // the creation is awaited.
                    const auto repository = providers.read(orders::customerAccountsRepositoryProvider);
                    auto creating = repository->createCustomer(std::move(account));
                    co_return co_await creating;
                },
                providers.read(core::urlLauncherProvider), QString());
    // Attaching again replaces the connection; two of them would start two creations for one
    // request.
    disconnect(m_entryConnection);
    m_entryConnection = connect(providers.read(orders::quoteCreationEntryProvider).get(),
                                &orders::QuoteCreationEntry::quoteCreationRequested, this,
                                &QuoteCreationHostModel::createQuote);
}

void QuoteCreationHostModel::createQuote(const QString &tableId)
{
    // The flow shares ownership of the host, which refers to this model only through a guarded
    // pointer.
    if (m_creation)
        orders::createQuoteFromOrder(*m_creation, std::make_shared<QmlQuoteCreationHost>(this), tableId);
}

} // namespace customers
