#pragma once

#include <cstdint>
#include <mutex>

// The AI-session retention in days, the one value shared between the store (which writes it from
// the GUI thread) and the AI agent-data cleaner (which reads it from its worker at each scan).
class SessionRetentionBox {
public:
    explicit SessionRetentionBox(std::int64_t days) : days_(days) {}

    [[nodiscard]] std::int64_t days() const
    {
        std::lock_guard lock(mutex_);
        return days_;
    }
    void setDays(std::int64_t days)
    {
        std::lock_guard lock(mutex_);
        days_ = days;
    }

private:
    mutable std::mutex mutex_;
    std::int64_t days_;
};
