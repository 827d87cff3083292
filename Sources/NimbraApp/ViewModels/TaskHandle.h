#pragma once

#include <stop_token>

// The handle of one background task of the store. Copies share the task: cancelling any copy
// requests stop on the token the task's work polls. Cancelling only asks; late results are dropped
// by the generation counters of the operation that started the task.
class TaskHandle {
public:
    TaskHandle() = default;

    void cancel() const noexcept { auto source = source_; source.request_stop(); }
    [[nodiscard]] bool isCancelled() const noexcept { return source_.stop_requested(); }
    [[nodiscard]] std::stop_token token() const noexcept { return source_.get_token(); }
    // Equal when both are copies of one task.
    friend bool operator==(const TaskHandle&, const TaskHandle&) = default;

private:
    std::stop_source source_;
};
