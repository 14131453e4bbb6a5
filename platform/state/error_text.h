#pragma once

#include <QString>

#include <exception>

namespace state {

// Only the French text of a caught error, for the screen; "Erreur inconnue" for none.
// describeError (async_value.h) gives it with the code and the English detail.
QString errorText(const std::exception_ptr &error);

} // namespace state
