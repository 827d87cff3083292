#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <algorithm>
#include <vector>

// A folder inside a measured item that could not be opened or read to its end, so that what it
// holds is missing from the item's size: its URL and the errno.
struct UnreadableFolder {
    FileURL url;
    int error = 0;

    friend bool operator==(const UnreadableFolder&, const UnreadableFolder&) = default;
};

// In path order, however the folders were met: two measurements of one tree name them alike.
inline void sortByPath(std::vector<UnreadableFolder>& folders)
{
    std::sort(folders.begin(), folders.end(),
              [](const UnreadableFolder& a, const UnreadableFolder& b) { return a.url.native() < b.url.native(); });
}
