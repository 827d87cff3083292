#include "NimbraCore/Platform/Processes/HeldFilesReading.h"

#include <utility>

HeldFilesReading::HeldFilesReading(Reader read)
    : read_(read ? std::move(read) : Reader([] { return OpenFileTable().holdings(); }))
{
}

const OpenFileTable::Holdings& HeldFilesReading::get() const
{
    std::call_once(once_, [this] { holdings_ = read_(); });
    return holdings_;
}
