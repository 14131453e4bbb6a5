#include "async_value.h"

#include "platform/docdb/cloud_error.h"

namespace state {

ErrorDescription describeError(const std::exception_ptr &error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const docdb::CloudError &cloud) {
        return {cloud.message(), cloud.toText()};
    } catch (const std::exception &other) {
        const QString text = QString::fromUtf8(other.what());
        return {text, text};
    } catch (...) {
        const QString text = QStringLiteral("Erreur inconnue");
        return {text, text};
    }
}

} // namespace state
