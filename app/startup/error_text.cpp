/*
 * Gives an exception its screen text, with a fixed one for null.
 */
#include "app/startup/error_text.h"

#include "platform/docdb/french_error_texts.h"

namespace app {

QString errorText(std::exception_ptr error)
{
    if (!error)
        return QStringLiteral("Erreur inconnue");
    return docdb::userErrorText(error);
}

} // namespace app
