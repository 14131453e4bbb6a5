#pragma once

#include <QString>

#include <exception>

namespace catalog {

// The text of a failure as results show it: "[tag/code] message" for cloud
// errors, what() for others.
QString errorText(const std::exception_ptr &error);

} // namespace catalog
