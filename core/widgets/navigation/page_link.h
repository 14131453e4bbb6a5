#pragma once

#include <QUrl>

namespace navigation {

// The address of a page of one of the application's QML modules: pageLink("Ordering",
// "RoomOrderPage") for Orvanel.Ordering's RoomOrderPage.qml. C++ names a page only this
// way, with both names written out, so that the layer check reads the link as it reads
// an import (a page of an area above is refused) and finds the page in its module.
QUrl pageLink(const char *module, const char *page);

} // namespace navigation
