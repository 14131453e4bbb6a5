#pragma once

#include "platform/state/async_value.h"
#include "platform/state/detail/element.h"
#include "platform/state/stream.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <any>
#include <functional>
#include <utility>

namespace state {

class Ref;
template <typename P, typename Arg>
class Family;

// Identity of a provider: its address. Providers are global constants; the
// values live in a ProviderContainer.
class ProviderBase {
public:
    explicit ProviderBase(QString name) : m_name(std::move(name)) {}
    virtual ~ProviderBase() = default;
    ProviderBase(const ProviderBase &) = delete;
    ProviderBase &operator=(const ProviderBase &) = delete;

    const QString &name() const { return m_name; }

private:
    friend class ProviderContainer;
    template <typename P, typename Arg>
    friend class Family;

    QString m_name;
    // Set on members of a family, so that an override of the family reaches them.
    const void *m_family = nullptr;
    std::function<std::any(const std::any &)> m_bindFamilyOverride;
};

// A value computed from other providers: a service, a repository, a setting.
template <typename T>
class Provider : public ProviderBase {
public:
    using Value = T;
    using CreateResult = T;
    using Create = std::function<T(Ref &)>;
    using Element = detail::ValueElement<T>;

    Provider(QString name, Create create) : ProviderBase(std::move(name)), m_create(std::move(create)) {}

    const Create &create() const { return m_create; }
    static Create constant(T value)
    {
        return [value = std::move(value)](Ref &) { return value; };
    }
    static typename Element::Create toElement(Create create) { return create; }

private:
    Create m_create;
};

// A provider over a stream: reading it gives loading, the latest value or the error.
template <typename T>
class StreamProvider : public ProviderBase {
public:
    using Value = T;
    using CreateResult = Stream<T>;
    using Create = std::function<Stream<T>(Ref &)>;
    using Element = detail::AsyncElement<T>;

    StreamProvider(QString name, Create create) : ProviderBase(std::move(name)), m_create(std::move(create)) {}

    const Create &create() const { return m_create; }
    static Create constant(T value)
    {
        return [value = std::move(value)](Ref &) { return Stream<T>::value(value); };
    }
    static typename Element::Create toElement(Create create) { return create; }

private:
    Create m_create;
};

// A provider over one asynchronous result; a result that arrives after the
// provider was disposed is dropped. The coroutine may outlive the provider and
// its container: give it what it needs as by-value parameters of a coroutine
// function rather than lambda captures, and use the Ref only before it suspends.
template <typename T>
class FutureProvider : public ProviderBase {
public:
    using Value = T;
    using CreateResult = QCoro::Task<T>;
    using Create = std::function<QCoro::Task<T>(Ref &)>;
    using Element = detail::AsyncElement<T>;

    FutureProvider(QString name, Create create) : ProviderBase(std::move(name)), m_create(std::move(create)) {}

    const Create &create() const { return m_create; }
    static Create constant(T value)
    {
        return [value = std::move(value)](Ref &) { return ready(value); };
    }
    static typename Element::Create toElement(Create create)
    {
        return [create = std::move(create)](Ref &ref) { return Stream<T>::fromTask(create(ref)); };
    }

private:
    static QCoro::Task<T> ready(T value) { co_return value; }

    Create m_create;
};

} // namespace state
