#pragma once

#include "core/widgets/view_model/scoped_view_model.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

namespace auth {

// The account pages' view models: the provider scope and the page's snack bar.
class PageModelBase : public view_model::ScopedViewModel {
    Q_OBJECT

public:
    using ScopedViewModel::ScopedViewModel;

protected:
    void showMessage(const QString &text) const;
};

} // namespace auth
