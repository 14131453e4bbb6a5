#pragma once

#include "tests/core/session/access_fixture.h"

#include "core/session/session_providers.h"
#include "core/widgets/kit/page_kit.h"
#include "core/widgets/view_model/provider_scope.h"

namespace testsupport {

// The screens' providers over a real database file and auth layer on one device.
class PageTest : public AccessTest {
protected:
    void SetUp() override
    {
        AccessTest::SetUp();
        device = newDevice();
        container.overrideWithValue(core::documentStoreProvider, std::shared_ptr<docdb::DocumentStore>(device->store));
        container.overrideWithValue(core::firebaseAuthProvider, std::shared_ptr<auth::AuthService>(device->auth));
        container.overrideWithValue(core::clockProvider, std::shared_ptr<const core::Clock>(device->clock));
        container.overrideWithValue(core::timerFactoryProvider, std::shared_ptr<core::TimerFactory>(device->clock));
    }

    // Every message the page has put on the snack bar queue, the one on screen first.
    QStringList shownMessages()
    {
        const auto messenger = container.read(kit::snackBarMessengerProvider);
        QStringList all;
        if (messenger->showing())
            all.append(messenger->currentMessage());
        return all + messenger->queued();
    }

    std::shared_ptr<Device> device;
    state::ProviderContainer container;
    view_model::ProviderScope scope{container};
};

} // namespace testsupport
