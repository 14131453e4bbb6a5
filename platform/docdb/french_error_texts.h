#pragma once

#include "cloud_error.h"

#include <QString>

#include <exception>

namespace docdb {

// The French sentence shown for an error code of the platform layers. Their own
// messages are English details for the log, never for the screen.
QString frenchErrorText(const QString &code);

// The French sentence for an error; the English detail of a platform error goes to the log.
QString frenchErrorText(const CloudError &error);
// What the screen shows for a caught error: a store error in French by its code; the
// program's own errors (and sign-in's) as they are, being French already.
QString userErrorText(const std::exception_ptr &error);

// The French form of Qt's English text for a socket or file error (a listen that
// failed, a file that cannot be read); an unknown text is named as untranslated.
QString frenchSystemErrorText(const QString &qtErrorText);

} // namespace docdb
