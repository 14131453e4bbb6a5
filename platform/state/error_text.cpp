/*
 * Hands a held exception to docdb for its text; null skips that.
 */
#include "error_text.h"

#include "platform/docdb/french_error_texts.h"

namespace state {

QString errorText(const std::exception_ptr &error)
{
    return error ? docdb::userErrorText(error) : QStringLiteral("Erreur inconnue");
}

} // namespace state
