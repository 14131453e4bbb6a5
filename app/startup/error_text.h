#pragma once

#include <QString>

#include <exception>

namespace app {

// The text form of any error: a cloud error's "[tag/code] message", otherwise what() of a
// standard exception.
QString errorText(std::exception_ptr error);

} // namespace app
