/*
 * Shows a page's text through the messenger found from its scope; without one the text is dropped.
 */
#include "page_model_base.h"

#include "core/widgets/kit/page_kit.h"

namespace auth {

void PageModelBase::showMessage(const QString &text) const
{
    if (auto *messenger = kit::messengerOf(scope()))
        messenger->show(text);
}

} // namespace auth
