#include "page_model_base.h"

#include "features/settings/presentation/kit/settings_kit.h"

namespace auth {

void PageModelBase::showMessage(const QString &text) const
{
    if (auto *messenger = settings::messengerOf(scope()))
        messenger->show(text);
}

} // namespace auth
