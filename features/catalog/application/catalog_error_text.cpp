/*
 * Turns a captured exception into display text by delegating to docdb::userErrorText.
 */
#include "catalog_error_text.h"

#include "platform/docdb/french_error_texts.h"

#include "platform/docdb/cloud_error.h"

namespace catalog {

QString errorText(const std::exception_ptr &error)
{
    return docdb::userErrorText(error);
}

} // namespace catalog
