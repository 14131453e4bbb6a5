/*
 * Words the current release for the page; both texts are empty without a release, and the notes
 * also when it carries none.
 */
#include "app_update_required_page_model.h"

namespace general_settings {

QString AppUpdateRequiredPageModel::targetLine() const
{
    const auto shown = release();
    return shown ? QStringLiteral("Version cible : ") + shown->targetLabel() : QString();
}

QString AppUpdateRequiredPageModel::notes() const
{
    const auto shown = release();
    return shown ? shown->notes.value_or(QString()).trimmed() : QString();
}

} // namespace general_settings
