/*
 * Backs the orders page in QML: once a provider scope is attached, it builds the controller,
 * connects its signals to the page and starts it. After that, a contentChanged from the controller
 * lands in refresh, which has the filters, list, detail and cash parts read the new state. The
 * parts share m_page, a context that holds callbacks into this object, the layout flags and a raw
 * pointer to the current controller. That pointer has to be replaced together with the controller
 * it points to.
 */
#include "orders_page_model.h"

#include "core/widgets/kit/page_kit.h"
#include "core/widgets/kit/snack_bar_messenger.h"
#include "features/payment/application/payment_flow_services.h"
#include "features/workspace/application/ticket_actions.h"
#include "platform/plugins/share_plugin.h"
#include "platform/state/provider_container.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

namespace workspace {

OrdersPageModel::OrdersPageModel(QObject *parent)
    : ScopedViewModel(parent),
      m_page({
          .container = [this] { return container(); },
          .showMessage = [this](const QString &message) { showMessage(message); },
          .requestSheet = [this](const QString &sessionId) { emit detailSheetRequested(sessionId); },
          .openOrderPage =
              [self = QPointer<OrdersPageModel>(this)](const QString &sessionId) {
                  // The guarded pointer turns null once the model is destroyed, so a copy of this
                  // hook held elsewhere does nothing instead of touching a dead object.
                  if (!self || !self->container())
                      return;
                  if (const OrderPageOpener open = self->container()->read(orderPageOpenerProvider))
                      open(self->scope(), sessionId);
              },
      }),
      m_filters(m_page, this), m_list(m_page, this), m_detail(m_page, this), m_cash(m_page, this)
{
}

OrdersPageModel::~OrdersPageModel() = default;

void OrdersPageModel::scopeAttached()
{
    state::ProviderContainer &container = *this->container();
    OrdersPageController::Options options;
    if (auto *sharePlugin = container.read(payment::sharePluginProvider)) {
        options.share = [sharePlugin](const QString &text, const QString &subject) {
            return sharePlugin->shareText(text, subject);
        };
    }
    options.copyToClipboard = [](const QString &text) {
        if (auto *clipboard = QGuiApplication::clipboard())
            clipboard->setText(text);
    };
    // The parts reach the controller through this raw pointer. It is cleared before the assignment
    // below destroys a previous controller, and set again once the new one is in place.
    m_page.controller = nullptr;
    m_controller = std::make_unique<OrdersPageController>(container, std::move(options));
    m_page.controller = m_controller.get();
    connect(m_controller.get(), &OrdersPageController::contentChanged, this, &OrdersPageModel::refresh);
    connect(&m_controller->filterState(), &TicketFilterState::textsChanged, &m_filters, &TicketFilters::textsChanged);
    connect(m_controller.get(), &OrdersPageController::messageShown, this, &OrdersPageModel::showMessage);
    connect(m_controller.get(), &OrdersPageController::currentMessageHidden, this, [this] {
        if (auto *messenger = kit::messengerOf(scope()))
            messenger->hideCurrent();
    });
    connect(m_controller.get(), &OrdersPageController::detailSheetRequested, this, &OrdersPageModel::detailSheetRequested);
    // Started after the connections are made, so that signals emitted during the start already
    // reach the page.
    m_controller->start();
}

void OrdersPageModel::showMessage(const QString &message)
{
    if (auto *messenger = kit::messengerOf(scope()))
        messenger->show(message);
}

void OrdersPageModel::setCompact(bool compact)
{
    if (compact == m_page.compact)
        return;
    m_page.compact = compact;
    emit layoutChanged();
    // The cash sections keep fewer rows when compact.
    m_cash.refresh();
}

void OrdersPageModel::setSidePanel(bool sidePanel)
{
    if (sidePanel == m_page.sidePanel)
        return;
    m_page.sidePanel = sidePanel;
    emit layoutChanged();
    // The flag decides whether the detail's shown map is filled or empty, so it is rebuilt at
    // once.
    m_detail.refresh();
}

void OrdersPageModel::refresh()
{
    if (!m_controller)
        return;
    m_filters.refresh();
    m_list.refresh();
    m_detail.refresh();
    m_cash.refresh();
    // Comes after the parts have refreshed, so a handler that reads them finds the new state.
    emit contentChanged();
}

int OrdersPageModel::workspace() const
{
    // Without a controller the result is 1, the tickets workspace.
    return m_controller && m_controller->selection().workspace() == CashWorkspace::caisse ? 0 : 1;
}

void OrdersPageModel::setWorkspace(int workspace)
{
    // Numbers other than 0 and 1 are ignored.
    if (m_controller && (workspace == 0 || workspace == 1))
        m_controller->selection().setWorkspace(workspace == 0 ? CashWorkspace::caisse : CashWorkspace::tickets);
}

void OrdersPageModel::resetFromErrorView()
{
    if (m_controller)
        m_controller->filterState().resetFromErrorView();
}

} // namespace workspace
