// The discount tiles of the payment sheet: an amount, a percentage of the ticket or
// of chosen articles, and gifts. Every change goes through the order controller.
#include "payment_flow_core.h"

#include "features/orders/application/discount_actions.h"
#include "features/orders/domain/room_order_line_display.h"
#include "features/payment/domain/discount_labels.h"

#include <algorithm>

namespace payment {

using namespace payment::discounts;

namespace {

// Used in the discount labels, always with two decimals: 10 gives "10.00%".
QString percentText(double percent)
{
    return QString::number(percent, 'f', 2) + QStringLiteral("%");
}

QString maxText(double max)
{
    return QString::number(max, 'f', 0);
}

} // namespace

// The general switch and the specific one must both be on. Gifts go through this check as well,
// since they are applied as an amount.
bool PaymentFlowCore::amountDiscountAllowed() const
{
    const auto settings = configuredSettings();
    return settings.discountsEnabled && settings.discountAmountEnabled;
}

bool PaymentFlowCore::percentDiscountAllowed() const
{
    const auto settings = configuredSettings();
    return settings.discountsEnabled && settings.discountPercentEnabled;
}

void PaymentFlowCore::showDiscountDisabledMessage() const
{
    m_host->showSnackBar(QStringLiteral("Remise desactivee dans Reglages > Point de vente."), 4000);
}

// None stands both for a dismissed dialog and for a payment sheet closed in the meantime, so
// callers can stop on it without checking isShown() again.
QCoro::Task<std::optional<QString>> PaymentFlowCore::askReason()
{
    // The coroutine may be suspended while a dialog is open. This pointer, kept in its frame,
    // holds the core alive until the end, which is why members are reached through self.
    const auto self = shared_from_this();
    auto asking = self->m_host->askDiscountReason();
    const auto reason = co_await asking;
    if (!reason || !self->m_host->isShown())
        co_return std::nullopt;
    co_return reason;
}

QCoro::Task<std::optional<PaymentFlowCore::PercentEntry>> PaymentFlowCore::askPercent(QString title, double max)
{
    const auto self = shared_from_this();
    auto asking = self->m_host->askPaymentAmount(title + QStringLiteral(" % (max ") + maxText(max) + QStringLiteral("%)"),
                                                 std::nullopt);
    const auto typed = co_await asking;
    if (!typed || !self->m_host->isShown())
        co_return std::nullopt;
    // Keeps the typed value beside the limited one, because the final message is built from the
    // typed value and the maximum. With a maximum of 30, typing 45 gives 30 and typing -5 gives 0.
    // The maximum must not be negative, as std::clamp needs ordered bounds.
    PercentEntry entry{.typed = *typed, .percent = std::clamp(*typed, 0.0, max)};
    // A percentage of zero needs no reason: the entry is returned with none, which callers must
    // tell apart from no entry at all.
    if (entry.percent > 0) {
        auto reasoning = self->askReason();
        entry.reason = co_await reasoning;
        if (!entry.reason)
            co_return std::nullopt;
    }
    co_return entry;
}

// The dialog starts from the discount in force, and the typed value is passed on as the whole
// discount, not as an addition to it.
QCoro::Task<void> PaymentFlowCore::openDiscountAmount()
{
    const auto self = shared_from_this();
    const auto order = self->session();
    if (!order)
        co_return;
    if (!self->amountDiscountAllowed()) {
        self->showDiscountDisabledMessage();
        co_return;
    }
    auto asking = self->m_host->askPaymentAmount(QStringLiteral("Remise devise"), order->effectiveDiscountAmount());
    const auto value = co_await asking;
    if (!value || !self->m_host->isShown())
        co_return;
    std::optional<QString> label;
    // A value of zero skips the reason and goes to the controller without a label.
    if (*value > 0) {
        auto reasoning = self->askReason();
        const auto reason = co_await reasoning;
        if (!reason)
            co_return;
        label = discountLabel(QStringLiteral("Remise devise"), reason);
    }
    orders::DiscountActions discounts(self->m_services.controller);
    auto applying = discounts.applyDiscountAmount(self->m_tableId, label, *value);
    const QString message = co_await applying;
    // The discount has been handed to the controller by now; closing the sheet during that wait
    // only suppresses the message.
    if (self->m_host->isShown())
        self->m_host->showSnackBar(message);
}

// Asks which kind of percentage is wanted, then either hands over to openItemPercentDiscount() or
// applies one percentage to the ticket. The global one goes to the controller as a percentage,
// whereas the article one is turned into an amount.
QCoro::Task<void> PaymentFlowCore::openDiscountPercentChoice()
{
    const auto self = shared_from_this();
    const auto order = self->session();
    if (!order)
        co_return;
    if (!self->percentDiscountAllowed()) {
        self->showDiscountDisabledMessage();
        co_return;
    }
    auto choosing = self->m_host->askDiscountPercentKind();
    const auto kind = co_await choosing;
    if (!kind || !self->m_host->isShown())
        co_return;
    if (*kind == DiscountPercentKind::perArticle) {
        // The article path reads the session and checks the settings again for itself, so nothing
        // has to be passed to it.
        auto perArticle = self->openItemPercentDiscount();
        co_await perArticle;
        co_return;
    }
    // Read after the wait, so that a limit changed while the dialog was open is taken into
    // account.
    const double max = self->configuredSettings().maxDiscountPercent;
    auto asking = self->askPercent(QStringLiteral("Remise globale"), max);
    const auto entry = co_await asking;
    if (!entry)
        co_return;
    // Stays none at zero percent, where there is no reason to put in it either.
    std::optional<QString> label;
    if (entry->percent > 0)
        label = discountLabel(QStringLiteral("Remise ") + percentText(entry->percent), entry->reason);
    orders::DiscountActions discounts(self->m_services.controller);
    auto applying = discounts.applyDiscountPercent(self->m_tableId, max, entry->percent, label);
    const QString message = co_await applying;
    if (self->m_host->isShown())
        self->m_host->showSnackBar(discountResultMessage(message, entry->typed, max));
}

// Turns a percentage on the ticked lines into money and adds it to the discount already on the
// ticket. The total, the combined label and the per-article list travel in a single controller
// call, so the three must describe the same discounts.
QCoro::Task<void> PaymentFlowCore::openItemPercentDiscount()
{
    const auto self = shared_from_this();
    const auto order = self->session();
    if (!order)
        co_return;
    if (!self->percentDiscountAllowed()) {
        self->showDiscountDisabledMessage();
        co_return;
    }
    const auto lines = orders::buildVisibleSentProductLines(order->lines, true);
    auto picking = self->m_host->showPaymentLineCheckboxSheet(lines);
    const auto chosen = co_await picking;
    if (!chosen || chosen->isEmpty() || !self->m_host->isShown())
        co_return;
    const double max = self->configuredSettings().maxDiscountPercent;
    auto asking = self->askPercent(QStringLiteral("Remise article"), max);
    const auto entry = co_await asking;
    if (!entry)
        co_return;
    double base = 0.0;
    // Starts from the discounts already on articles and is threaded through withArticleDiscount(),
    // so that earlier entries are handed over along with the new ones.
    QList<orders::ArticleDiscount> onArticles = order->articleDiscounts;
    for (const auto &line : lines) {
        // Walks the lines that were offered and looks only at whether the id was chosen: the
        // quantity in the map is not used, the whole line total counts.
        if (chosen->contains(line.id)) {
            base += line.total();
            onArticles = orders::withArticleDiscount(onArticles, line, line.total() * entry->percent / 100.0);
        }
    }
    // The new label is joined to the existing one because the amount below covers the old and the
    // new discount together.
    const QString label = appendDiscountLabel(
        order->discountLabel, discountLabel(QStringLiteral("Remise articles ") + percentText(entry->percent), entry->reason));
    // Lines of 20.00 and 10.00 at 10 % on a ticket already discounted by 5.00: the base is 30.00,
    // so 5.00 + 3.00 = 8.00 is applied, with 2.00 and 1.00 noted on the articles.
    const double amount = order->effectiveDiscountAmount() + base * entry->percent / 100.0;
    orders::DiscountActions discounts(self->m_services.controller);
    auto applying = discounts.applyDiscountAmount(self->m_tableId, label, amount, onArticles);
    const QString message = co_await applying;
    if (self->m_host->isShown())
        self->m_host->showSnackBar(discountResultMessage(message, entry->typed, max));
}

// Gives chosen quantities away by adding their value to the ticket's discount; the order lines
// themselves are not changed here. Three waits separate the reading of the order from the end: the
// selection, the reason and the controller call.
QCoro::Task<void> PaymentFlowCore::openGiftDiscount()
{
    const auto self = shared_from_this();
    const auto order = self->session();
    if (!order)
        co_return;
    if (!self->amountDiscountAllowed()) {
        self->showDiscountDisabledMessage();
        co_return;
    }
    const auto lines = orders::buildVisibleSentProductLines(order->lines, true);
    // Fields not named here keep their defaults: no quantities marked as paid and no bulk actions.
    auto picking = self->m_host->showPaymentLineQuantitySheet({.actionLabel = QStringLiteral("Offrir la selection"),
                                                               .lines = lines,
                                                               .title = QStringLiteral("Articles offerts"),
                                                               .actionIcon = QStringLiteral("gift"),
                                                               .leadingIcon = QStringLiteral("gift")});
    const auto quantities = co_await picking;
    if (!quantities || quantities->isEmpty() || !self->m_host->isShown())
        co_return;
    auto reasoning = self->askReason();
    const auto reason = co_await reasoning;
    if (!reason)
        co_return;
    double value = 0.0;
    QList<orders::ArticleDiscount> onArticles = order->articleDiscounts;
    for (const auto &line : lines) {
        const qint64 quantity = quantities->value(line.id, 0);
        // A line missing from the selection counts as 0 and is skipped. The second test keeps
        // lineUnitTotal() away from lines that hold less than one unit.
        if (quantity >= 1 && line.quantity >= 1) {
            // Two units offered from a line at 4.50 each add 9.00; if the ticket already had 2.00
            // off, 11.00 is applied below.
            value += lineUnitTotal(line) * double(quantity);
            onArticles = orders::withArticleDiscount(onArticles, line, lineUnitTotal(line) * double(quantity));
        }
    }
    // Stops without a message when the selection is worth nothing, as with articles priced at
    // zero, so that no empty gift is added to the label.
    if (!(value > 0))
        co_return;
    const QString label = appendDiscountLabel(
        order->discountLabel,
        discountLabel(QStringLiteral("Cadeau - ") + giftedItemsLabel(lines, *quantities), reason));
    orders::DiscountActions discounts(self->m_services.controller);
    auto applying =
        discounts.applyDiscountAmount(self->m_tableId, label, order->effectiveDiscountAmount() + value, onArticles);
    const QString message = co_await applying;
    if (self->m_host->isShown())
        self->m_host->showSnackBar(message);
}

} // namespace payment
