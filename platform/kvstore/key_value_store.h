#pragma once

#include "box.h"
#include "store_error.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace kvstore {

// Named boxes of per-installation data. A box is opened on first use and stays open
// for the life of the store; opening the same name again yields the same box.
// Box names hold letters, digits, '_' and '-' only.
class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;

    // Throws StoreError for an invalid name or a box that cannot be read.
    virtual QCoro::Task<std::shared_ptr<Box>> openBox(QString name) = 0;
    // Removes the box from disk, closing it first when it is open; the next openBox
    // of the name starts empty. A box that does not exist is not an error.
    // Throws StoreError for an invalid name or a file that cannot be removed.
    virtual QCoro::Task<void> deleteBox(QString name) = 0;

    static bool isValidBoxName(const QString &name);

protected:
    // Throws StoreError for an invalid name.
    static void checkBoxName(const QString &name);
};

} // namespace kvstore
