#pragma once

#include "platform/docdb/document_store.h"
#include "platform/state/stream.h"

#include <QList>
#include <QTest>

#include <exception>
#include <functional>

namespace testsupport {

// Keeps every value and error a stream delivers.
template <typename T>
class Recorder {
public:
    explicit Recorder(const state::Stream<T> &stream)
    {
        m_registration = stream.listen([this](const T &value) { values.append(value); },
                                       [this](std::exception_ptr) { ++errors; });
    }
    Recorder(const Recorder &) = delete;
    Recorder &operator=(const Recorder &) = delete;

    // Runs the event loop until the latest value satisfies the predicate.
    bool waitFor(const std::function<bool(const T &)> &predicate)
    {
        return QTest::qWaitFor([&] { return !values.isEmpty() && predicate(values.last()); }, 20000);
    }
    bool waitForValue()
    {
        return waitFor([](const T &) { return true; });
    }

    QList<T> values;
    int errors = 0;

private:
    docdb::ListenerRegistration m_registration;
};

} // namespace testsupport
