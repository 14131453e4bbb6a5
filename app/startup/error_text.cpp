#include "app/startup/error_text.h"

#include "platform/docdb/cloud_error.h"

namespace app {

QString errorText(std::exception_ptr error)
{
    if (!error)
        return QStringLiteral("Erreur inconnue");
    try {
        std::rethrow_exception(error);
    } catch (const docdb::CloudError &cloudError) {
        return cloudError.toText();
    } catch (const std::exception &standardError) {
        return QString::fromUtf8(standardError.what());
    } catch (...) {
        return QStringLiteral("Erreur inconnue");
    }
}

} // namespace app
