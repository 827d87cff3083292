/*
 * Answers every caller from one stored reading; a reader that throws runs again next call.
 */
#include "NimbraCore/Platform/Processes/HeldFilesReading.h"

#include <utility>

HeldFilesReading::HeldFilesReading(Reader read) : read_(std::move(read)) {}

const OpenFileTable::Holdings& HeldFilesReading::get() const
{
    std::call_once(once_, [this] { holdings_ = read_(); });
    return holdings_;
}
