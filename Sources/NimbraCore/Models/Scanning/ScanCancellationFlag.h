#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <stop_token>

// Polled by blocking walks between items. A flag built from a stop token is set as soon as stop is
// requested on that token (from whichever thread requests it). Neither copyable nor movable: the
// link to the token refers to this object.
class ScanCancellationFlag {
public:
    ScanCancellationFlag() = default;
    explicit ScanCancellationFlag(std::stop_token token) { link_.emplace(std::move(token), [this] { cancel(); }); }
    ScanCancellationFlag(const ScanCancellationFlag&) = delete;
    ScanCancellationFlag& operator=(const ScanCancellationFlag&) = delete;

    void cancel() noexcept { cancelled_.store(true, std::memory_order_release); }
    [[nodiscard]] bool isCancelled() const noexcept { return cancelled_.load(std::memory_order_acquire); }

private:
    std::atomic<bool> cancelled_{false};
    std::optional<std::stop_callback<std::function<void()>>> link_;
};
