/*
 * Remembers which touch went down last and where, and when that same touch lifts, turns the two
 * points into a category step sent through swiped().
 */
#include "category_swipe.h"

#include "catalog_picker_rules.h"

namespace ordering {

void CategorySwipe::pointerDown(int pointerId, qreal x, qreal y)
{
    m_pointer = pointerId;
    m_start = QPointF(x, y);
}

void CategorySwipe::pointerUp(int pointerId, qreal x, qreal y)
{
    if (m_pointer != pointerId)
        return;
    const auto start = m_start;
    // Cleared before the signal, so a handler finds no touch still tracked.
    reset();
    if (start)
        emit swiped(swipeDelta(*start, QPointF(x, y)));
}

void CategorySwipe::pointerCancel(int pointerId)
{
    if (m_pointer == pointerId)
        reset();
}

void CategorySwipe::reset()
{
    m_pointer.reset();
    m_start.reset();
}

} // namespace ordering
