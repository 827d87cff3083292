#pragma once

#include "NimbraCore/Models/FileURL.h"

// A folder inside a measured item that could not be opened or read to its end, so that what it
// holds is missing from the item's size: its URL and the errno.
struct UnreadableFolder {
    FileURL url;
    int error = 0;

    friend bool operator==(const UnreadableFolder&, const UnreadableFolder&) = default;
};
