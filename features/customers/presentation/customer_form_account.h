#pragma once

#include "features/orders/domain/customer_account.h"

#include <QObject>

#include <optional>

namespace customers {

// The new account described by the application's customer form (its properties, by name),
// or none while no name can be made of it.
std::optional<orders::CustomerAccount> customerAccountOfForm(const QObject &form);

} // namespace customers
