#pragma once

#include "NimbraCore/Platform/Processes/OpenFileTable.h"

#include <functional>
#include <mutex>

// One reading of what running processes hold (OpenFileTable::holdings), made when it is first
// asked for and then answered to every caller: the steps of one scan share it instead of each
// reading every process's descriptors again. A caller that asks while the reading is made waits
// for it. Any thread.
class HeldFilesReading {
public:
    using Reader = std::function<OpenFileTable::Holdings()>;

    // `read` makes the reading (OpenFileTable().holdings() for this system), once.
    explicit HeldFilesReading(Reader read);
    HeldFilesReading(const HeldFilesReading&) = delete;
    HeldFilesReading& operator=(const HeldFilesReading&) = delete;

    [[nodiscard]] const OpenFileTable::Holdings& get() const;

private:
    Reader read_;
    mutable std::once_flag once_;
    mutable OpenFileTable::Holdings holdings_;
};
