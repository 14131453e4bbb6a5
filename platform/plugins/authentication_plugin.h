#pragma once

#include <memory>

namespace auth {
class AuthService;
}

namespace plugins {

// The account service as the host provides it; made on first use, once the
// database plug-in is initialised.
class AuthenticationPlugin {
public:
    virtual ~AuthenticationPlugin();

    virtual std::shared_ptr<auth::AuthService> authService() = 0;
};

} // namespace plugins
