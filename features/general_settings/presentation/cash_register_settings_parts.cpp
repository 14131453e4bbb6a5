/*
 * Adapts the page's draft to three QML cards: payment methods, discounts and the cash drawer. The
 * forms keep no settings of their own: getters read the page, setters pass a lambda to its edit(),
 * and the resulting draftChanged updates the cards. Edits made before the draft is seeded are
 * ignored by edit(). The drawer card also reads the cash printer for its hints and can run an
 * opening test on the draft.
 */
#include "cash_register_settings_parts.h"

#include "cash_register_settings_page_model.h"

#include "features/payment/application/cash_register_settings_controller.h"
#include "features/payment/application/cash_register_settings_providers.h"
#include "features/printing/application/printer_settings_providers.h"
#include "platform/state/provider_container.h"

#include <QPointer>

namespace general_settings {

namespace {

// The cash printer's settings, when stored.
std::optional<printing::PrinterConfig> cashPrinter(state::ProviderContainer *providers)
{
    if (!providers)
        return std::nullopt;
    const auto printers = providers->read(printing::printerSettingsStreamProvider);
    // No value, as during a first load, gives the same empty answer as no container, so the hints
    // use their fallback texts.
    if (const auto *settings = printers.valueOrNull())
        return settings->caisse;
    return std::nullopt;
}

} // namespace

CashPaymentMethodsForm::CashPaymentMethodsForm(CashRegisterSettingsPageModel &page)
    : QObject(&page), m_page(page), m_rows({"key", "label", "enabled", "isSystem", "subtitle"})
{
    connect(&page, &CashRegisterSettingsPageModel::draftChanged, this, &CashPaymentMethodsForm::refresh);
    // Runs while the page is still being constructed. This works because settings() needs only
    // m_draft, which the page declares before its forms, and the rows start from the defaults.
    refresh();
}

void CashPaymentMethodsForm::refresh()
{
    QVariantList rows;
    for (const payment::CashPaymentMethod &method : m_page.settings().paymentMethods) {
        // The id repeats the key, so a row keeps its identity when its label or state changes. A
        // system method with the key "cb" gets the subtitle "Mode systeme (cb)", a custom one
        // "Mode personnalise (cb)".
        rows.append(QVariantMap{
            {QStringLiteral("id"), method.key},
            {QStringLiteral("key"), method.key},
            {QStringLiteral("label"), method.label},
            {QStringLiteral("enabled"), method.enabled},
            {QStringLiteral("isSystem"), method.isSystem},
            {QStringLiteral("subtitle"), (method.isSystem ? QStringLiteral("Mode systeme (") : QStringLiteral("Mode personnalise ("))
                                             + method.key + QLatin1Char(')')}});
    }
    m_rows.setRows(rows);
}

void CashPaymentMethodsForm::toggle(const QString &key, bool enabled)
{
    // The draft's answer is returned so that edit() can show it when it is a non-empty QString.
    m_page.edit([&](CashRegisterDraft &draft) { return draft.setPaymentMethodEnabled(key, enabled); });
}

bool CashPaymentMethodsForm::add(const QString &label)
{
    const qsizetype before = m_rows.rowCount();
    m_page.edit([&](CashRegisterDraft &draft) { return draft.addCustomMethod(label); });
    // edit() emits draftChanged before it returns, and refresh() has then already rebuilt the
    // rows. With 3 methods, an accepted label gives 4 > 3 and true, while a refused one leaves 3
    // and gives false. Without a draft nothing is emitted, so the answer is false too.
    return m_rows.rowCount() > before;
}

void CashPaymentMethodsForm::remove(const QString &key)
{
    // The lambda returns nothing, so edit() takes its branch without a message.
    m_page.edit([&](CashRegisterDraft &draft) { draft.removeCustomMethod(key); });
}

CashDiscountsForm::CashDiscountsForm(CashRegisterSettingsPageModel &page) : QObject(&page), m_page(page)
{
    // One signal serves all four properties, so a change to one switch also makes the view read
    // the others again, including those the draft may have adjusted.
    connect(&page, &CashRegisterSettingsPageModel::draftChanged, this, &CashDiscountsForm::changed);
}

bool CashDiscountsForm::enabled() const
{
    return m_page.settings().discountsEnabled;
}

bool CashDiscountsForm::amountEnabled() const
{
    return m_page.settings().discountAmountEnabled;
}

bool CashDiscountsForm::percentEnabled() const
{
    return m_page.settings().discountPercentEnabled;
}

double CashDiscountsForm::maxPercent() const
{
    return m_page.settings().maxDiscountPercent;
}

void CashDiscountsForm::toggle(bool enabled)
{
    m_page.edit([&](CashRegisterDraft &draft) { draft.setDiscountsEnabled(enabled); });
}

void CashDiscountsForm::toggleAmount(bool enabled)
{
    // Unlike toggle(), this returns the draft's answer, so a refusal can reach the messenger.
    // draftChanged follows even then, which makes the view read the unchanged value again.
    m_page.edit([&](CashRegisterDraft &draft) { return draft.setDiscountAmountEnabled(enabled); });
}

void CashDiscountsForm::togglePercent(bool enabled)
{
    m_page.edit([&](CashRegisterDraft &draft) { return draft.setDiscountPercentEnabled(enabled); });
}

void CashDiscountsForm::setMaxPercent(double percent)
{
    m_page.edit([&](CashRegisterDraft &draft) { draft.setMaxDiscountPercent(percent); });
}

CashDrawerForm::CashDrawerForm(CashRegisterSettingsPageModel &page) : QObject(&page), m_page(page)
{
    // The hints follow the cash printer, which the page's `changed` follows.
    connect(&page, &CashRegisterSettingsPageModel::draftChanged, this, &CashDrawerForm::changed);
    connect(&page, &CashRegisterSettingsPageModel::changed, this, &CashDrawerForm::changed);
    // The text fields are notified by seeded alone, which the page emits when it takes its draft.
    // Typing changes the draft but does not notify seededIp, seededPort or seededKickHex, so the
    // text being typed is not overwritten.
    connect(&page, &CashRegisterSettingsPageModel::seeded, this, &CashDrawerForm::seeded);
}

bool CashDrawerForm::enabled() const
{
    return m_page.settings().cashDrawerEnabled;
}

QString CashDrawerForm::seededIp() const
{
    // Tests the draft instead of calling settings(), which would put the default address in the
    // field before the stored one is known.
    return m_page.draft() ? m_page.draft()->settings().cashDrawerIp : QString();
}

QString CashDrawerForm::seededPort() const
{
    return m_page.draft() ? QString::number(m_page.draft()->settings().cashDrawerPort) : QString();
}

QString CashDrawerForm::seededKickHex() const
{
    return m_page.draft() ? m_page.draft()->settings().cashDrawerKickHex : QString();
}

QString CashDrawerForm::ipHint() const
{
    if (const auto printer = cashPrinter(m_page.container()); printer && !printer->ip.trimmed().isEmpty())
        return QStringLiteral("Vide = imprimante caisse (") + printer->ip.trimmed() + QLatin1Char(')');
    return QStringLiteral("Ex: 192.168.1.50");
}

QString CashDrawerForm::portHint() const
{
    const auto printer = cashPrinter(m_page.container());
    // Only a positive printer port is used: 9200 gives "Vide = 9200", while 0 or a missing printer
    // gives "Vide = 9100".
    return QStringLiteral("Vide = ") + QString::number(printer && printer->port > 0 ? printer->port : 9100);
}

void CashDrawerForm::setEnabled(bool enabled)
{
    m_page.edit([&](CashRegisterDraft &draft) { draft.setCashDrawerEnabled(enabled); });
}

void CashDrawerForm::setIp(const QString &text)
{
    m_page.edit([&](CashRegisterDraft &draft) { draft.setCashDrawerIp(text); });
}

void CashDrawerForm::setPort(const QString &text)
{
    m_page.edit([&](CashRegisterDraft &draft) { draft.setCashDrawerPort(text); });
}

void CashDrawerForm::setKickHex(const QString &text)
{
    m_page.edit([&](CashRegisterDraft &draft) { draft.setCashDrawerKickHex(text); });
}

QCoro::Task<void> CashDrawerForm::testNow()
{
    // m_testing allows one test at a time, and its two changes are announced through changed so
    // that the view can follow them.
    if (!m_page.draft() || m_testing || !m_page.container())
        co_return;
    m_testing = true;
    emit changed();
    QPointer<CashDrawerForm> self(this);
    QPointer<QObject> scopeObject = m_page.scope();
    const auto controller = m_page.container()->read(payment::cashRegisterSettingsControllerProvider);
    // The test uses the draft, so the user can try an address or port before saving it.
    auto testing = controller->triggerCashDrawer(m_page.draft()->settings());
    const core::SettingsActionResult result = co_await testing;
    // This form is a member of the page and dies with it, so m_page may be used only after this
    // test passes.
    if (!self || !scopeObject)
        co_return;
    m_testing = false;
    emit changed();
    m_page.show(result.message);
}

} // namespace general_settings
