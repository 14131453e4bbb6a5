#pragma once

#include "platform/docdb/cloud_error.h"

// The code of the CloudError that `action` throws; "" when it throws none.
inline QString errorCode(auto &&action)
{
    try {
        action();
    } catch (const docdb::CloudError &error) {
        return error.code();
    }
    return {};
}
