#pragma once

#include "platform/state/provider.h"

#include <QString>

#include <memory>

namespace users {

// Where copied texts go; tests give their own.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual void setText(const QString &text) = 0;
};

// The system clipboard of the running application.
class SystemClipboard final : public Clipboard {
public:
    void setText(const QString &text) override;
};

extern const state::Provider<std::shared_ptr<Clipboard>> clipboardProvider;

} // namespace users
