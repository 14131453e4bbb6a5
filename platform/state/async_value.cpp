/*
 * Turns a captured exception into the texts that AsyncValue keeps beside it, rethrowing it to
 * learn its type. A null pointer gives three empty strings, and only a CloudError fills the code.
 */
#include "async_value.h"
#include "error_text.h"

#include "platform/docdb/cloud_error.h"

namespace state {

ErrorDescription describeError(const std::exception_ptr &error)
{
    if (!error)
        return {};
    ErrorDescription description;
    description.text = errorText(error);
    try {
        std::rethrow_exception(error);
    } catch (const docdb::CloudError &cloud) {
        description.code = cloud.code();
        description.detail = cloud.toText();
    } catch (const std::exception &other) {
        description.detail = QString::fromUtf8(other.what());
    } catch (...) {
        description.detail = description.text;
    }
    return description;
}

} // namespace state
