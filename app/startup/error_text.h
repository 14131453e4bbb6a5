#pragma once

#include <QString>

#include <exception>

namespace app {

// The French text of any error for the screen (a store error by its code, the English detail
// to the log).
QString errorText(std::exception_ptr error);

} // namespace app
