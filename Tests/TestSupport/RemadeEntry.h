#pragma once

#include "NimbraCore/Models/Files/ItemIdentity.h"

// The identity an entry made again at once under its predecessor's inode number has: the same key,
// type and (coarse) birth time, another generation; on a file system without generations, another
// birth time. A file system hands a freed inode number out again when it likes, so a test that must
// meet that case forges it from the identity the entry has now.
namespace RemadeEntry {

inline ItemIdentity bornAgain(ItemIdentity identity)
{
    EntryBirth& birth = identity.birth;
    if (birth.generation)
        birth.generation = *birth.generation + 1;
    else if (birth.time)
        ++birth.time->seconds;
    else
        birth.time = EntryBirth::Time{1, 0};
    return identity;
}

} // namespace RemadeEntry
