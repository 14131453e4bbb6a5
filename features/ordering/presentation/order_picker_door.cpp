/*
 * Has the view open the article picker and waits until it is closed. run() goes through the page's
 * scheduled-print guard, emits requested() and suspends on a deferred value; closed() completes
 * that value, and m_closed marks the picker as open meanwhile.
 */
#include "order_picker_door.h"

namespace ordering {

OrderPickerDoor::OrderPickerDoor(OrderPageContext &page, QObject *parent) : QObject(parent), m_page(page) {}

void OrderPickerDoor::closed()
{
    // Clears m_closed before waking run(), so a repeated call does nothing.
    if (m_closed)
        std::exchange(m_closed, nullptr)->setValue();
}

QCoro::Task<void> OrderPickerDoor::run()
{
    if (!m_page.session || m_closed)
        co_return;
    const auto session = *m_page.session;
    const bool isTakeaway = m_page.takeaway();
    const QVariantMap properties{{QStringLiteral("tableId"), session.id},
                                 {QStringLiteral("tableLabel"), session.label},
                                 {QStringLiteral("pickerTitle"),
                                  isTakeaway ? QStringLiteral("Ajouter • ") + orderPageTitle(session) : QString()},
                                 {QStringLiteral("takeaway"), isTakeaway}};
    const auto guard = m_page.guard;
    // Named: a temporary in a co_await expression is destroyed twice by g++ 12.
    const std::function<QCoro::Task<void>()> showPicker = [this, guard, properties]() -> QCoro::Task<void> {
        if (!guard.isMounted())
            co_return;
        // The local copy keeps the deferred value alive after closed() drops the member.
        const auto closed = std::make_shared<core::Deferred<void>>();
        m_closed = closed;
        emit requested(properties);
        co_await *closed;
    };
    co_await m_page.runWithScheduledPrintGuard(showPicker);
}

} // namespace ordering
