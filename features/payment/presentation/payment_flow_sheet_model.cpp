/*
 * Connects the payment core to the QML sheet. A table id and a set of services, taken from the
 * provider container or given directly, are both needed before a core is created; afterwards
 * provider changes and finished actions go through refresh, which rereads the session and notifies
 * the view. Tiles start core tasks, and these ask their questions through a dialog host that turns
 * each into a request to QML and converts the QVariant answer back. Closing marks the sheet as not
 * shown before it dismisses dialogs, and the host and running tasks rely on that flag.
 */
#include "payment_flow_sheet_model.h"

#include "platform/docdb/french_error_texts.h"

#include "features/orders/application/room_order_providers.h"
#include "features/payment/presentation/payment_action_tiles.h"
#include "features/payment/presentation/payment_finalization_model.h"
#include "features/payment/application/cash_register_settings_providers.h"
#include "features/orders/application/customer_accounts_providers.h"
#include "features/payment/presentation/payment_summary_rows.h"
#include "features/payment/domain/payment_method_rules.h"
#include "features/orders/domain/room_order_line_display.h"

#include "platform/state/provider_container.h"

#include <QGuiApplication>
#include <QClipboard>

namespace payment {

namespace {

QVariantMap lineVariant(const orders::RoomOrderLine &line, qint64 paid = 0)
{
    return {{QStringLiteral("id"), line.id},
            {QStringLiteral("name"), line.displayName()},
            {QStringLiteral("quantity"), line.quantity},
            {QStringLiteral("paid"), paid},
            {QStringLiteral("total"), line.total()}};
}

// Lines missing from the paid quantities count as 0 paid, so callers without payments can leave
// the second argument out.
QVariantList linesVariant(const QList<orders::RoomOrderLine> &lines, const LineQuantities &paid = {})
{
    QVariantList list;
    for (const auto &line : lines)
        list.append(lineVariant(line, paid.value(line.id, 0)));
    return list;
}

// Keeps a real zero apart from no answer: 0 gives an amount of 0, while an invalid value or text
// that is not a number gives none.
std::optional<double> toAmount(const QVariant &value)
{
    bool ok = false;
    const double amount = value.toDouble(&ok);
    return value.isValid() && ok ? std::optional<double>(amount) : std::nullopt;
}

// An invalid value means the dialog was dismissed and gives none; a valid empty map gives an empty
// selection. Zero and negative counts are dropped, so {a: 2, b: 0} becomes {a: 2}.
std::optional<LineQuantities> toQuantities(const QVariant &value)
{
    if (!value.isValid())
        return std::nullopt;
    LineQuantities quantities;
    const QVariantMap map = value.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.value().toLongLong() > 0)
            quantities.insert(it.key(), it.value().toLongLong());
    }
    return quantities;
}

// None becomes an invalid QVariant, so the view can tell an absent amount from 0.
QVariant optionalAmount(std::optional<double> value)
{
    return value ? QVariant(*value) : QVariant();
}

QString accountChargeQuestion(const QString &customer, double amount)
{
    return QStringLiteral("Mettre ") + QString::number(amount, 'f', 2) + QStringLiteral(" EUR sur le compte de ")
        + customer + QStringLiteral(" ?");
}

// The payment core's dialogs, answered by the QML sheet. Once the sheet is gone
// every dialog answers none.
class QmlDialogHost final : public PaymentDialogHost {
public:
    // The pointer does not own the sheet. The core shares ownership of this host, so the host must
    // cope with a sheet that has already been destroyed.
    explicit QmlDialogHost(PaymentFlowSheetModel *sheet) : m_sheet(sheet) {}

    // Both checks are needed: a closed sheet can still exist, and the QPointer turns null when it
    // is destroyed.
    bool isShown() const override { return m_sheet && m_sheet->isShown(); }

    QCoro::Task<std::optional<CashPaymentMethod>> askPaymentMethod(QList<CashPaymentMethod> offered,
                                                                  std::optional<double> amount,
                                                                  std::optional<double> remainingAfter) override
    {
        QVariantList methods;
        for (const auto &method : offered)
            methods.append(QVariantMap{{QStringLiteral("key"), method.key},
                                       {QStringLiteral("label"), method.label},
                                       {QStringLiteral("icon"), paymentMethodIconName(method.key)}});
        auto asking = ask(PaymentKinds::Dialog::Method, {{QStringLiteral("methods"), methods},
                                                      {QStringLiteral("amount"), optionalAmount(amount)},
                                                      {QStringLiteral("remainingAfter"), optionalAmount(remainingAfter)}});
        const QVariant index = co_await asking;
        bool ok = false;
        const int chosen = index.toInt(&ok);
        // QML answers with a position in the offered list, not with the method's key. With three
        // methods only 0 to 2 are accepted; dismissal, a value that is no number and an index out
        // of range all give none. The list is a by-value parameter, so it is still there after the
        // wait.
        if (!index.isValid() || !ok || chosen < 0 || chosen >= offered.size())
            co_return std::nullopt;
        co_return offered[chosen];
    }
    QCoro::Task<std::optional<double>> askPaymentAmount(QString title, std::optional<double> initialValue) override
    {
        // The amount travels as text in both directions: the field is prefilled from the initial
        // value, and what was typed is parsed after the answer.
        auto asking = ask(PaymentKinds::Dialog::Amount, {{QStringLiteral("title"), title},
                                                      {QStringLiteral("text"), paymentAmountFieldText(initialValue)}});
        const QVariant text = co_await asking;
        if (!text.isValid())
            co_return std::nullopt;
        co_return parsePaymentAmount(text.toString());
    }
    QCoro::Task<std::optional<QString>> askDiscountReason() override
    {
        auto asking = ask(PaymentKinds::Dialog::Reason, {});
        const QVariant reason = co_await asking;
        const QString text = reason.toString().trimmed();
        // A reason made of spaces counts as no reason, the same as a dismissed dialog.
        if (!reason.isValid() || text.isEmpty())
            co_return std::nullopt;
        co_return text;
    }
    QCoro::Task<std::optional<DiscountPercentKind>> askDiscountPercentKind() override
    {
        auto asking = ask(PaymentKinds::Dialog::PercentKind, {});
        const QVariant kind = co_await asking;
        if (!kind.isValid())
            co_return std::nullopt;
        // Every valid answer other than PerArticle is taken as a global discount, so a new choice
        // in the enum needs its own case here.
        co_return PaymentKinds::PercentChoice(kind.toInt()) == PaymentKinds::PercentChoice::PerArticle
            ? DiscountPercentKind::perArticle
            : DiscountPercentKind::global;
    }
    QCoro::Task<std::optional<double>> showCashReceivedAmountSheet(double initialReceived, double due) override
    {
        auto asking = ask(PaymentKinds::Dialog::CashReceived,
                          {{QStringLiteral("initialReceived"), initialReceived}, {QStringLiteral("due"), due}});
        co_return toAmount(co_await asking);
    }
    QCoro::Task<bool> showCashChangeSheet(double change, double received, double due) override
    {
        auto asking = ask(PaymentKinds::Dialog::CashChange, {{QStringLiteral("change"), change},
                                                          {QStringLiteral("received"), received},
                                                          {QStringLiteral("due"), due}});
        const QVariant confirmed = co_await asking;
        co_return confirmed.isValid() && confirmed.toBool();
    }
    QCoro::Task<void> showTipInfo(QString text) override
    {
        auto asking = ask(PaymentKinds::Dialog::Tip, {{QStringLiteral("text"), text}});
        co_await asking;
    }
    QCoro::Task<std::optional<LineQuantities>> showPaymentLineQuantitySheet(PaymentLineQuantityRequest request) override
    {
        auto asking = ask(PaymentKinds::Dialog::LineQuantities,
                          {{QStringLiteral("actionLabel"), request.actionLabel},
                           {QStringLiteral("title"), request.title},
                           {QStringLiteral("lines"), linesVariant(request.lines, request.paidQuantities)},
                           {QStringLiteral("showBulkActions"), request.showBulkActions},
                           {QStringLiteral("actionIcon"), request.actionIcon},
                           {QStringLiteral("leadingIcon"), request.leadingIcon}});
        // The result can be an empty selection, which is not the same as a dismissal.
        co_return toQuantities(co_await asking);
    }
    QCoro::Task<std::optional<LineQuantities>> showPaymentLineCheckboxSheet(QList<orders::RoomOrderLine> lines) override
    {
        auto asking = ask(PaymentKinds::Dialog::LineCheckboxes, {{QStringLiteral("lines"), linesVariant(lines)}});
        co_return toQuantities(co_await asking);
    }
    QCoro::Task<void> showOrderItemsViewSheet(orders::RoomTableState session) override
    {
        auto asking = ask(PaymentKinds::Dialog::Items,
                          {{QStringLiteral("lines"), linesVariant(orders::buildVisibleSentProductLines(session.lines, true))}});
        // The answer carries nothing; waiting for it keeps the calling flow suspended until the
        // list is closed.
        co_await asking;
    }
    QCoro::Task<std::optional<orders::CustomerAccount>> askCustomerAccount() override
    {
        auto asking = ask(PaymentKinds::Dialog::Customers, {});
        const QVariant chosen = co_await asking;
        if (!chosen.isValid())
            co_return std::nullopt;
        const QVariantMap map = chosen.toMap();
        // The picker sends back just the id and the display name. The other fields keep their
        // defaults, so callers must not read contact or tax details from this account.
        orders::CustomerAccount account;
        account.id = map.value(QStringLiteral("id")).toString();
        account.displayName = map.value(QStringLiteral("displayName")).toString();
        co_return account;
    }
    QCoro::Task<bool> confirmAccountCharge(orders::CustomerAccount account, double amount, bool closesTicket) override
    {
        auto asking = ask(PaymentKinds::Dialog::AccountConfirm,
                          {{QStringLiteral("text"), accountChargeQuestion(account.displayName, amount)},
                           {QStringLiteral("closesTicket"), closesTicket}});
        const QVariant answer = co_await asking;
        // A dismissed question converts to false, so the account is charged only after an explicit
        // yes.
        co_return answer.toBool();
    }
    QCoro::Task<void> showPaymentFinalizationSheet(PaymentFinalizationActions actions) override
    {
        if (!m_sheet)
            co_return;
        QPointer<PaymentFlowSheetModel> sheet = m_sheet;
        // The model is a child of the payment sheet and can outlive its own dialog. Its callbacks
        // therefore hold the sheet by QPointer and can still deliver a late message to the
        // messenger.
        auto *finalization = new PaymentFinalizationModel(
            std::move(actions),
            [sheet](QString message) {
                if (sheet)
                    sheet->dialogs()->showSnackBar(message, 4000, std::nullopt);
            },
            [sheet] { return sheet && sheet->isShown(); }, m_sheet);
        // Only a request that includes the caller is passed on, as the sheet's own closeRequested
        // signal. The sheet is the context object, so the connection ends with it.
        QObject::connect(finalization, &PaymentFinalizationModel::closeRequested, m_sheet,
                         [sheet](bool closeCaller) {
                             if (sheet && closeCaller)
                                 emit sheet->closeRequested();
                         });
        // Passed as a plain QObject pointer, which QML can use through its properties and
        // invokable methods.
        auto asking = ask(PaymentKinds::Dialog::Finalization,
                          {{QStringLiteral("model"), QVariant::fromValue<QObject *>(finalization)}});
        co_await asking;
    }
    void showSnackBar(QString message, std::optional<int> durationMs, std::optional<SnackBarAction> action) override
    {
        // This needs the sheet object to exist, not to be shown; callers for whom that matters
        // check isShown first.
        if (m_sheet)
            m_sheet->dialogs()->showSnackBar(message, durationMs, std::move(action));
    }

private:
    static QString paymentMethodIconName(const QString &key) { return paymentMethodIcon(key); }

    // The gate for all the dialogs above. With the sheet closed or destroyed it answers an invalid
    // value without asking QML, and the callers read that as none, false or simply finished. A
    // flow that asks several questions in a row can thus run to its end after closing.
    QCoro::Task<QVariant> ask(PaymentKinds::Dialog kind, QVariantMap args)
    {
        if (!m_sheet || !m_sheet->isShown())
            co_return QVariant();
        auto requesting = m_sheet->dialogs()->request(kind, std::move(args));
        co_return co_await requesting;
    }

    QPointer<PaymentFlowSheetModel> m_sheet;
};

} // namespace

PaymentFlowSheetModel::PaymentFlowSheetModel(QObject *parent) : ScopedViewModel(parent) {}

PaymentFlowSheetModel::~PaymentFlowSheetModel()
{
    // Covers a sheet destroyed without being closed by the view: pending dialogs get their answer,
    // and the subscriptions, whose callbacks use this object, are dropped.
    close();
}

void PaymentFlowSheetModel::setTableId(const QString &tableId)
{
    if (m_tableId == tableId)
        return;
    m_tableId = tableId;
    // With a container, the subscriptions must be moved to the new table as well, so the whole
    // attachment is redone. Without one, the services already given are kept and just the core is
    // replaced.
    if (container())
        scopeAttached();
    else
        startCore();
}

void PaymentFlowSheetModel::scopeAttached()
{
    // The scope may arrive before the table id; setTableId then calls this again once the id is
    // known.
    if (m_tableId.isEmpty())
        return;
    auto &providers = *container();
    // Drops the listeners of an earlier table, which would otherwise keep refreshing this sheet.
    m_subscriptions.clear();
    m_subscriptions.push_back(
        providers.listen(orders::roomTableProvider(m_tableId), [this](const auto &) { refresh(); }));
    // Fired at once: a list already loaded by another screen sends no change, and the picker
    // would wait for one forever.
    m_subscriptions.push_back(providers.listen(
        orders::customerAccountsStreamProvider,
        [this](const auto &value) {
            // A list that is present takes precedence over the loading and error states, which
            // reach the picker only while there is no list.
            if (value.valueOrNull())
                m_picker.setCustomers(*value.valueOrNull());
            else
                m_picker.setState(value.isLoading(),
                                  value.hasError() ? QStringLiteral("Erreur clients : ") + value.errorText() : QString());
        },
        true));
    // The tiles follow the cash register's settings: they may reach this device after the
    // sheet opened, and a read alone would keep the defaults (discounts off) on screen.
    m_subscriptions.push_back(
        providers.listen(cashRegisterSettingsStreamProvider, [this](const auto &) { refresh(); }));
    PaymentFlowServices services;
    try {
        services = PaymentFlowServices::fromContainer(providers);
    } catch (...) {
        // No restaurant known (signed out meanwhile, say): its stores cannot be opened, and
        // the sheet finds no order rather than ending the program.
        services = PaymentFlowServices{};
        services.readSession = [](const QString &) { return std::optional<orders::RoomTableState>(); };
    }
    // Set after the try block, so the fallback services get it too.
    services.copyToClipboard = [](const QString &text) {
        if (auto *clipboard = QGuiApplication::clipboard())
            clipboard->setText(text);
    };
    useServices(std::move(services));
}

void PaymentFlowSheetModel::useServices(PaymentFlowServices services)
{
    // Replaces earlier services and starts a new core at once if the table id is known. A scope
    // attached later replaces these services in turn.
    m_services = std::move(services);
    startCore();
}

void PaymentFlowSheetModel::startCore()
{
    // Id and services can come in either order; the call that completes the pair creates the core,
    // and earlier ones return here.
    if (!m_services || m_tableId.isEmpty())
        return;
    // A new core is made each time, with a host of its own, because the table id is fixed when the
    // core is constructed.
    m_core = std::make_shared<PaymentFlowCore>(m_tableId, *m_services, std::make_shared<QmlDialogHost>(this));
    refresh();
}

void PaymentFlowSheetModel::refresh()
{
    // The session is kept as a copy, so the summary, chips and tiles of one update agree on it.
    // The signal is sent even if the session is the same, because the tiles also depend on the
    // settings and share this notification.
    m_session = m_core ? m_core->session() : std::nullopt;
    emit sessionChanged();
}

bool PaymentFlowSheetModel::found() const
{
    return m_session.has_value();
}

QVariantList PaymentFlowSheetModel::summaryRows() const
{
    QVariantList rows;
    if (m_session) {
        for (const auto &row : paymentSummaryRows(*m_session))
            rows.append(row.toVariant());
    }
    return rows;
}

QStringList PaymentFlowSheetModel::chips() const
{
    return m_session ? paymentSummaryChips(*m_session) : QStringList();
}

QVariantList PaymentFlowSheetModel::tiles() const
{
    QVariantList list;
    // Before a core exists the panel still gets its tiles, built from the default settings and
    // without a share.
    const auto settings = m_core ? m_core->configuredSettings() : CashRegisterSettings::defaults();
    const auto share = m_session ? m_session->nextShareAmount() : std::nullopt;
    for (const auto &tile : paymentActionTiles(settings, share))
        list.append(tile.toVariant());
    return list;
}

void PaymentFlowSheetModel::runTile(PaymentKinds::Tile tile)
{
    // A tap that comes before the core exists or after closing is ignored.
    if (!m_core || !m_shown)
        return;
    // Keeps this core alive while the action starts, even if m_core is replaced by something that
    // start triggers.
    const auto core = m_core;
    switch (tile) {
    case PaymentKinds::Tile::Settle: runGuarded(core->settleRemaining()); break;
    case PaymentKinds::Tile::Keyboard: runGuarded(core->openKeyboardPayment()); break;
    case PaymentKinds::Tile::List: runGuarded(core->openItemSelection()); break;
    case PaymentKinds::Tile::Share: runGuarded(core->openSharePayment()); break;
    case PaymentKinds::Tile::View: runGuarded(core->openViewList()); break;
    case PaymentKinds::Tile::DiscountAmount: runGuarded(core->openDiscountAmount()); break;
    case PaymentKinds::Tile::DiscountPercent: runGuarded(core->openDiscountPercentChoice()); break;
    case PaymentKinds::Tile::Gift: runGuarded(core->openGiftDiscount()); break;
    }
}

void PaymentFlowSheetModel::runGuarded(QCoro::Task<void> task)
{
    // busy is read from the core and not stored, so its changes must be announced by hand, here
    // and at the end. QCoro tasks start at once: the action has already run to its first
    // suspension when this is emitted.
    emit busyChanged();
    QPointer<PaymentFlowSheetModel> self(this);
    // The task and the pointer are passed as parameters, not captured. Parameters live in the
    // coroutine's frame, while captures would die with the temporary lambda at the end of this
    // statement, before the task resumes.
    [](QCoro::Task<void> running, QPointer<PaymentFlowSheetModel> sheet) -> QCoro::Task<void> {
        try {
            co_await running;
        } catch (const std::exception &) {
            if (sheet && sheet->isShown())
                sheet->dialogs()->showSnackBar(docdb::userErrorText(std::current_exception()), 4000, std::nullopt);
        }
        // Done after success and failure alike, since an action may have changed the session
        // before it failed, and busy has to be read again either way.
        if (sheet) {
            sheet->refresh();
            emit sheet->busyChanged();
        }
    }(std::move(task), self);
}

void PaymentFlowSheetModel::close()
{
    // The flag must fall before the dialogs are dismissed: a flow resumed by its dismissed dialog
    // may ask the next question, and ask then answers it at once instead of opening a new dialog.
    // Clearing the subscriptions in between stops provider changes from refreshing a closed sheet.
    m_shown = false;
    m_subscriptions.clear();
    m_dialogs.dismiss();
}

} // namespace payment
