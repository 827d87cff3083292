#pragma once

#include <QExplicitlySharedDataPointer>
#include <QSharedData>

#include <optional>
#include <utility>

// An optional value held apart from its owner and shared by the owner's copies: one pointer where
// std::optional would take the value's whole size, for a field of a record that scans hold by the
// hundred thousand and that most of them leave empty. Read like a std::optional; the value is never
// changed in place (assigning replaces it), so no copy sees another's change. Equality compares
// the values. A plain value, safe to pass between threads.
template <class T>
class SharedOptional {
public:
    SharedOptional() noexcept = default;
    SharedOptional(std::nullopt_t) noexcept {}
    SharedOptional(T value) : held_(new Held(std::move(value))) {}
    SharedOptional(std::optional<T> value) : held_(value ? new Held(std::move(*value)) : nullptr) {}

    [[nodiscard]] bool has_value() const noexcept { return bool(held_); }
    explicit operator bool() const noexcept { return has_value(); }
    [[nodiscard]] const T& operator*() const noexcept { return held_->value; }
    [[nodiscard]] const T* operator->() const noexcept { return &held_->value; }
    // Throws std::bad_optional_access when empty.
    [[nodiscard]] const T& value() const
    {
        if (!held_)
            throw std::bad_optional_access();
        return held_->value;
    }
    template <class U>
    [[nodiscard]] T value_or(U&& fallback) const
    {
        return held_ ? held_->value : T(std::forward<U>(fallback));
    }
    void reset() noexcept { held_.reset(); }
    template <class... Arguments>
    const T& emplace(Arguments&&... arguments)
    {
        held_ = new Held(T(std::forward<Arguments>(arguments)...));
        return held_->value;
    }

    // For callers that take a std::optional: a copy of the value.
    operator std::optional<T>() const { return held_ ? std::optional<T>(held_->value) : std::nullopt; }

    friend bool operator==(const SharedOptional& a, const SharedOptional& b)
    {
        return a.held_ == b.held_ || (a && b && *a == *b);
    }
    friend bool operator==(const SharedOptional& a, const std::optional<T>& b) { return a ? b && *a == *b : !b; }
    friend bool operator==(const SharedOptional& a, const T& b) { return a && *a == b; }
    friend bool operator==(const SharedOptional& a, std::nullopt_t) noexcept { return !a; }

private:
    struct Held : QSharedData {
        explicit Held(T v) : value(std::move(v)) {}
        const T value;
    };

    QExplicitlySharedDataPointer<const Held> held_; // none when empty
};
