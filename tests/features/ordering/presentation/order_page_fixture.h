/*
 * Sets up what the order page tests share: a provider container whose clock, document store,
 * restaurant, controller and print port are the fixture's own, and a script that plays the user's
 * part in overlays. Tests change the print queues through the fixture, which makes the container
 * serve the new lists, and read the outcome from the recording printer, the stored session or the
 * snack bar. A script must exist before the flow asks its first question, since it answers
 * requests as the channel announces them.
 */
#pragma once

#include "features/orders/application/controller_fixture.h"

#include "core/widgets/kit/page_kit.h"
#include "features/catalog/application/catalog_providers.h"
#include "features/ordering/presentation/overlay_request.h"
#include "features/orders/application/room_order_providers.h"
#include "features/printing/application/order_sync_status_providers.h"
#include "features/printing/application/printer_job_queue_providers.h"
#include "recording_print_port.h"

#include "core/session/session_providers.h"
#include "core/widgets/view_model/provider_scope.h"
#include "platform/state/provider_container.h"

#include <QMetaEnum>
#include <QTimer>

#include <deque>
#include <functional>

// GoogleTest finds this printer by argument-dependent lookup. It therefore stands in the global
// namespace, where Qt declares its list type, and not in the fixture's.
inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace orderstest {

// The order screens' providers over one real SQLite file: the catalog and the sessions
// of one device, its controller, and the application's snack bar.
class OrderPageFixture : public ControllerFixture {
protected:
    // The order of these members matters: the controller is built from the device, the printer
    // from the controller, and the scope from the container. They are destroyed in reverse, so the
    // scope goes before the container it refers to.
    Device device = makeDevice();
    std::shared_ptr<orders::RoomOrderController> controller = makeController(device);
    std::shared_ptr<RecordingPrintPort> printer = std::make_shared<RecordingPrintPort>(controller);
    state::ProviderContainer container;
    view_model::ProviderScope scope{container};

    OrderPageFixture()
    {
        container.overrideWithValue(core::clockProvider, std::shared_ptr<const core::Clock>(m_clock));
        container.overrideWithValue(printing::orderPrintPortProvider, std::shared_ptr<printing::OrderPrintPort>(printer));
        // The callback keeps the printer itself, not a copy of its list, so each new evaluation
        // reads the current queue. The table id is ignored: the same jobs are returned whichever
        // table asks.
        container.overrideWith(printing::printerQueuedJobsForTableProvider,
                               [printer = printer](state::Ref &, const QString &) { return printer->queued; });
        setCloudJobs({});
        container.overrideWithValue(core::documentStoreProvider, std::shared_ptr<docdb::DocumentStore>(m_raw));
        container.overrideWithValue(core::activeRestaurantScopeProvider, kRestaurantId);
        // The object that gives the time also makes the timers, so both follow one clock.
        container.overrideWithValue(core::timerFactoryProvider, std::shared_ptr<core::TimerFactory>(m_clock));
        container.overrideWithValue(orders::roomOrderControllerProvider, controller);
    }

    void setCloudJobs(QList<printing::PrintJob> jobs)
    {
        container.overrideWithValue(printing::syncPrintJobsStreamProvider, std::move(jobs));
    }
    // The device's queue changed: the page reads it again.
    void setQueuedJobs(QList<printing::PrinterQueuedJob> jobs, const QString &tableId)
    {
        printer->queued = std::move(jobs);
        // Assigning the list is a plain field change that the container cannot notice. Only the
        // provider of the given table is made to read again.
        container.invalidate(printing::printerQueuedJobsForTableProvider(tableId));
    }

    std::shared_ptr<catalog::CatalogStore> catalog() { return container.read(catalog::catalogRepositoryProvider); }

    catalog::CatalogCategory addCategory(catalog::CatalogCategory category)
    {
        // The stored copy is looked up because callers need its id. The first one with the same
        // name is returned, so names should differ within a test. If none is found, the failure is
        // recorded and the test goes on with an empty value.
        testsupport::runTask(catalog()->createCategory(category));
        for (const auto &stored : testsupport::runTask(catalog()->fetchCategories()))
            if (stored.name == category.name)
                return stored;
        ADD_FAILURE() << "no category " << category.name.toStdString();
        return {};
    }
    catalog::CatalogItem addItem(const catalog::CatalogCategory &category, catalog::CatalogItem item)
    {
        item.categoryId = category.id;
        testsupport::runTask(catalog()->createItem(item));
        for (const auto &stored : testsupport::runTask(catalog()->fetchItems(category.id)))
            if (stored.name == item.name)
                return stored;
        ADD_FAILURE() << "no article " << item.name.toStdString();
        return {};
    }
    static catalog::CatalogItem article(const QString &name, std::optional<double> price = 8.0)
    {
        catalog::CatalogItem item;
        item.name = name;
        item.priceOnSite = price;
        return item;
    }

    QString openTableId()
    {
        const auto created = testsupport::runTask(controller->addTable());
        return created.state.id;
    }

    // The message on screen comes first, then those queued behind it, so a test can look for one
    // without waiting for its turn.
    QStringList messages()
    {
        const auto messenger = container.read(kit::snackBarMessengerProvider);
        QStringList all;
        if (messenger->showing())
            all << messenger->currentMessage();
        return all + messenger->queued();
    }
};

// Answers the overlays of a channel in turn, each once the flow waits on it; records what was asked.
class OverlayScript {
public:
    using Answer = std::function<void(ordering::OverlayRequest &)>;

    explicit OverlayScript(ordering::OverlayChannel *channel)
    {
        m_connection = QObject::connect(channel, &ordering::OverlayChannel::requested, channel, [this](ordering::OverlayRequest *request) {
            // Recorded before the script looks for an answer, so a question nobody prepared for
            // still shows in the list. It then stays open.
            asked.append(kindName(request->kind()));
            askedProperties.append(request->properties());
            if (m_answers.empty())
                return;
            auto answer = std::move(m_answers.front());
            m_answers.pop_front();
            QPointer<ordering::OverlayRequest> target(request);
            // The request is announced before the flow has begun to wait, so the answer is put off
            // to the next turn of the event loop. The request is also the timer's context: if it
            // is destroyed first, the answer is dropped. The callback holds its own copy of the
            // answer and no longer needs the script.
            QTimer::singleShot(0, request, [target, answer] {
                if (target)
                    answer(*target);
            });
        });
    }
    // A script ends with its scope: a request asked after it must not reach it.
    ~OverlayScript() { QObject::disconnect(m_connection); }
    // The connected callback points at this very object, and a copy would cut the shared
    // connection when destroyed.
    OverlayScript(const OverlayScript &) = delete;
    OverlayScript &operator=(const OverlayScript &) = delete;

    OverlayScript &then(Answer answer)
    {
        m_answers.push_back(std::move(answer));
        return *this;
    }
    OverlayScript &answer(QVariant value)
    {
        return then([value](ordering::OverlayRequest &r) { r.answer(value); });
    }
    // Takes a place in the sequence like an answer does.
    OverlayScript &dismiss()
    {
        return then([](ordering::OverlayRequest &r) { r.dismiss(); });
    }

    // The kinds asked, named as their enumerators with a small first letter: "quickNote".
    QStringList asked;
    // Filled together with the kinds, so the same index in both lists means the same request.
    QList<QVariantMap> askedProperties;

    static QString kindName(ordering::OrderKinds::Overlay kind)
    {
        QString name = QString::fromLatin1(QMetaEnum::fromType<ordering::OrderKinds::Overlay>().valueToKey(int(kind)));
        // A value without an enumerator gives an empty name, which has no first letter to change.
        if (!name.isEmpty())
            name[0] = name[0].toLower();
        return name;
    }

private:
    std::deque<Answer> m_answers;
    QMetaObject::Connection m_connection;
};

} // namespace orderstest
