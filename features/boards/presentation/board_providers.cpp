/*
 * Supplies the builder that previews draw tickets with, and opens a session's order page. Because
 * the provider watches the print service, a change of service produces a new builder, so holders
 * of an old one keep using the service it captured.
 */
#include "board_providers.h"

#include "core/widgets/navigation/navigator_key.h"
#include "core/widgets/navigation/page_link.h"
#include "features/printing/application/room_print_service_providers.h"
#include "platform/state/provider_container.h"

#include <QUrl>
#include <QVariantMap>

namespace boards {

const state::Provider<PreviewDocumentBuilder> boardPreviewDocumentsProvider(
    QStringLiteral("boardPreviewDocumentsProvider"), [](state::Ref &ref) -> PreviewDocumentBuilder {
        const auto service = ref.watch(printing::roomPrintServiceProvider);
        // The builder is callable even without a service; it then returns a default document, so
        // callers need no check of their own.
        return [service](printing::RoomTicketPreviewMode mode, const orders::RoomTableState &session) {
            return service ? service->buildPreview(mode, session) : printing::RoomTicketDocument{};
        };
    });

void openRoomOrderPage(QObject *scope, const QString &tableId)
{
    // The page reads its providers from the scope of the board that opened it.
    navigation::appRootNavigatorKey().push(navigation::pageLink("Ordering", "RoomOrderPage"),
                                           {{QStringLiteral("scope"), QVariant::fromValue(scope)},
                                            {QStringLiteral("tableId"), tableId}});
}

} // namespace boards
