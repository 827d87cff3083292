#pragma once

#include <cstdint>

// What one sample reads: a set of option bits over a 32-bit raw value. Bits outside `all` are kept
// as given but switch nothing on. The empty scope reads nothing.
class SystemMetricsScope {
public:
    constexpr SystemMetricsScope() noexcept = default;
    constexpr explicit SystemMetricsScope(std::uint32_t rawValue) noexcept : raw_(rawValue) {}

    static const SystemMetricsScope cpu;
    static const SystemMetricsScope perCoreCpu;
    static const SystemMetricsScope cpuSystemInfo;
    static const SystemMetricsScope memory;
    static const SystemMetricsScope memorySwap;
    static const SystemMetricsScope diskCapacity;
    // Only has an effect together with diskCapacity.
    static const SystemMetricsScope diskPurgeable;
    static const SystemMetricsScope diskIO;
    static const SystemMetricsScope network;
    // CPU sensors only; allTemperatures reads every sensor.
    static const SystemMetricsScope temperature;
    static const SystemMetricsScope allTemperatures;
    static const SystemMetricsScope battery;
    static const SystemMetricsScope gpu;
    static const SystemMetricsScope fans;
    static const SystemMetricsScope diskHealth;
    // The battery's charge state together with its health record.
    static const SystemMetricsScope batteryHealth;
    static const SystemMetricsScope all;

    [[nodiscard]] constexpr std::uint32_t rawValue() const noexcept { return raw_; }
    [[nodiscard]] constexpr bool isEmpty() const noexcept { return raw_ == 0; }
    // True when every bit of `other` is in this scope (the empty scope is in every scope).
    [[nodiscard]] constexpr bool contains(SystemMetricsScope other) const noexcept
    {
        return (raw_ & other.raw_) == other.raw_;
    }
    // True when the two scopes share at least one bit.
    [[nodiscard]] constexpr bool intersects(SystemMetricsScope other) const noexcept
    {
        return (raw_ & other.raw_) != 0;
    }

    constexpr SystemMetricsScope& operator|=(SystemMetricsScope other) noexcept
    {
        raw_ |= other.raw_;
        return *this;
    }
    constexpr SystemMetricsScope& operator&=(SystemMetricsScope other) noexcept
    {
        raw_ &= other.raw_;
        return *this;
    }
    friend constexpr SystemMetricsScope operator|(SystemMetricsScope a, SystemMetricsScope b) noexcept
    {
        return SystemMetricsScope(a.raw_ | b.raw_);
    }
    friend constexpr SystemMetricsScope operator&(SystemMetricsScope a, SystemMetricsScope b) noexcept
    {
        return SystemMetricsScope(a.raw_ & b.raw_);
    }
    friend constexpr bool operator==(SystemMetricsScope, SystemMetricsScope) noexcept = default;

private:
    std::uint32_t raw_ = 0;
};

inline constexpr SystemMetricsScope SystemMetricsScope::cpu{0x1};
inline constexpr SystemMetricsScope SystemMetricsScope::perCoreCpu{0x2};
inline constexpr SystemMetricsScope SystemMetricsScope::cpuSystemInfo{0x4};
inline constexpr SystemMetricsScope SystemMetricsScope::memory{0x8};
inline constexpr SystemMetricsScope SystemMetricsScope::memorySwap{0x10};
inline constexpr SystemMetricsScope SystemMetricsScope::diskCapacity{0x20};
inline constexpr SystemMetricsScope SystemMetricsScope::diskPurgeable{0x40};
inline constexpr SystemMetricsScope SystemMetricsScope::diskIO{0x80};
inline constexpr SystemMetricsScope SystemMetricsScope::network{0x100};
inline constexpr SystemMetricsScope SystemMetricsScope::temperature{0x200};
inline constexpr SystemMetricsScope SystemMetricsScope::allTemperatures{0x400};
inline constexpr SystemMetricsScope SystemMetricsScope::battery{0x800};
inline constexpr SystemMetricsScope SystemMetricsScope::gpu{0x1000};
inline constexpr SystemMetricsScope SystemMetricsScope::fans{0x2000};
inline constexpr SystemMetricsScope SystemMetricsScope::diskHealth{0x4000};
inline constexpr SystemMetricsScope SystemMetricsScope::batteryHealth{0x8000};
inline constexpr SystemMetricsScope SystemMetricsScope::all{0xFFFF};
