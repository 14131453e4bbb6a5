#include "catalog_error_text.h"

#include "platform/docdb/cloud_error.h"

namespace catalog {

QString errorText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const docdb::CloudError &cloud) {
        return cloud.toText();
    } catch (const std::exception &other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
        return QStringLiteral("Erreur inconnue");
    }
}

} // namespace catalog
