#pragma once

#include <QString>

#include <concepts>
#include <exception>
#include <stdexcept>
#include <utility>
#include <variant>

namespace state {

// A failure as screens and logs see it: the French text a user reads, the platform
// code to decide on (empty for the program's own errors) and the English detail
// ("[tag/code] message" for cloud errors) for the log.
struct ErrorDescription {
    QString text;
    QString code;
    QString detail;
};
ErrorDescription describeError(const std::exception_ptr &error);

// What an asynchronous provider holds: loading, a value, or an error.
template <typename T>
class AsyncValue {
public:
    AsyncValue() = default;

    static AsyncValue loading() { return AsyncValue(); }
    static AsyncValue data(T value)
    {
        AsyncValue result;
        result.m_state.template emplace<T>(std::move(value));
        return result;
    }
    static AsyncValue error(std::exception_ptr error)
    {
        AsyncValue result;
        result.m_state.template emplace<Failure>(Failure{error, describeError(error)});
        return result;
    }

    bool isLoading() const { return std::holds_alternative<std::monostate>(m_state); }
    bool hasValue() const { return std::holds_alternative<T>(m_state); }
    bool hasError() const { return std::holds_alternative<Failure>(m_state); }

    // The value; rethrows the error, or throws std::logic_error while loading.
    const T &value() const &
    {
        if (const auto *failure = std::get_if<Failure>(&m_state))
            std::rethrow_exception(failure->error);
        if (isLoading())
            throw std::logic_error("AsyncValue read while loading");
        return std::get<T>(m_state);
    }
    T value() const && { return static_cast<const AsyncValue &>(*this).value(); }
    const T *valueOrNull() const & { return std::get_if<T>(&m_state); }
    // Would point into a temporary (ref.watch(p).valueOrNull()): bind the AsyncValue first.
    const T *valueOrNull() const && = delete;

    std::exception_ptr error() const { return hasError() ? std::get<Failure>(m_state).error : nullptr; }
    // The French text for the screen.
    QString errorText() const { return hasError() ? std::get<Failure>(m_state).description.text : QString(); }
    QString errorCode() const { return hasError() ? std::get<Failure>(m_state).description.code : QString(); }
    // The English detail, for the log and for matching a platform's wording.
    QString errorDetail() const { return hasError() ? std::get<Failure>(m_state).description.detail : QString(); }

    // Equal when both load, or both hold equal values; two errors are never
    // equal, so every failure reaches the listeners.
    bool sameAs(const AsyncValue &other) const
    {
        if (isLoading() && other.isLoading())
            return true;
        if constexpr (std::equality_comparable<T>) {
            if (hasValue() && other.hasValue())
                return std::get<T>(m_state) == std::get<T>(other.m_state);
        }
        return false;
    }

private:
    struct Failure {
        std::exception_ptr error;
        ErrorDescription description;
    };
    std::variant<std::monostate, T, Failure> m_state;
};

} // namespace state
