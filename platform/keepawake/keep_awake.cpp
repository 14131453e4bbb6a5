/*
 * Supplies a toggle that completes at once without contacting anything.
 */
#include "keep_awake.h"

namespace keepawake {

QCoro::Task<void> NoKeepAwake::toggle(bool)
{
    co_return;
}

} // namespace keepawake
