/*
 * Stores a discount on a session as an amount in euros and answers with the French text to show.
 * Percent and clear requests are both reduced to an amount and end in applyDiscountAmount, the one
 * place that writes. That method looks the session up, caps the amount, then hands a change to
 * RoomOrderActionsCore, which applies it to the stored session. An amount of 0 means removal all
 * along this path.
 */
#include "discount_actions.h"

#include "core/time/clock.h"
#include "features/orders/domain/money.h"
#include "features/orders/domain/payment_method_resolution.h"

namespace orders {

namespace {

const QString kDiscountTicketNotFound = QStringLiteral("Ticket introuvable.");

} // namespace

DiscountActions::DiscountActions(std::shared_ptr<RoomOrderController> controller) : m_core(std::move(controller)) {}

QCoro::Task<QString> DiscountActions::applyDiscountAmount(QString tableId, std::optional<QString> label, double amount,
                                                          QList<ArticleDiscount> onArticles)
{
    // The copy lives in the coroutine frame, so the code after a co_await does not depend on this
    // object still existing.
    const RoomOrderActionsCore core = m_core;
    auto find = core.findTable(tableId);
    const std::optional<RoomTableState> found = co_await find;
    if (!found)
        co_return kDiscountTicketNotFound;
    // A request of 55 on a total of 40 is kept as 40, so the discount never exceeds the total that
    // was looked up.
    const double discount = std::min(sanitizedAmount(amount), found->total());
    const QString trimmed = label.value_or(QString()).trimmed();
    const QString discountLabel = trimmed.isEmpty() ? QStringLiteral("Remise montant") : trimmed;

    const std::shared_ptr<const core::Clock> clock = core.clock();
    // Everything is captured by value because the change runs later than this statement. The clock
    // is captured instead of a time, so each run stamps the moment it really writes.
    RoomOrderActionsCore::Change change = [discount, discountLabel, clock, onArticles](const RoomTableState &stored) {
        const QDateTime now = clock->now();
        if (discount > 0.0)
            return stored.copyWith({.updatedAt = now,
                                    .discountAmount = discount,
                                    .discountLabel = discountLabel,
                                    .discountedAt = now,
                                    .articleDiscounts = onArticles});
        // Removal erases the label and the date through their clear flags and empties the article
        // shares, so nothing of the old discount stays behind.
        return stored.copyWith({.updatedAt = now,
                                .discountAmount = 0.0,
                                .clearDiscountLabel = true,
                                .clearDiscountedAt = true,
                                .articleDiscounts = QList<ArticleDiscount>{}});
    };
    auto write = core.mutateStoredTable(found->id, QStringLiteral("apply_discount_amount"), std::move(change));
    const RoomTableWriteResult result = co_await write;
    if (!result.written)
        co_return result.message;
    if (discount > 0.0)
        co_return QStringLiteral("Remise appliquee : -") + moneyText(discount) + QStringLiteral(" EUR");
    co_return QStringLiteral("Remise retiree.");
}

QCoro::Task<QString> DiscountActions::applyDiscountPercent(QString tableId, double maxPercent, double percent,
                                                           std::optional<QString> label)
{
    const DiscountActions self = *this;
    auto find = self.m_core.findTable(tableId);
    const std::optional<RoomTableState> found = co_await find;
    if (!found)
        co_return kDiscountTicketNotFound;
    const double sanitized = sanitizedAmount(percent);
    // With a maximum of 20, a request of 35 becomes 20, and on a total of 80 the amount is 80 * 20
    // / 100 = 16.
    const double kept = sanitized > maxPercent ? maxPercent : sanitized;
    const double amount = found->total() * kept / 100.0;
    // A blank label is replaced by one naming the percent really kept, not the one requested. At 0
    // percent none is needed, since the discount is being cleared.
    std::optional<QString> discountLabel;
    if (label && !label->trimmed().isEmpty())
        discountLabel = label->trimmed();
    else if (kept > 0.0)
        discountLabel = QStringLiteral("Remise ") + moneyText(kept) + QStringLiteral("%");
    // No article shares are passed, so the empty default replaces the stored ones and the whole
    // discount lies on the ticket.
    auto apply = DiscountActions(self).applyDiscountAmount(tableId, discountLabel, amount);
    co_return co_await apply;
}

QCoro::Task<QString> DiscountActions::clearDiscount(QString tableId)
{
    const DiscountActions self = *this;
    auto apply = DiscountActions(self).applyDiscountAmount(std::move(tableId), std::nullopt, 0.0);
    co_return co_await apply;
}

} // namespace orders
