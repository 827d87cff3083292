#pragma once

#include "NimbraCore/Infrastructure/Sizing/ApfsSizeCalculator.h"
#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Models/Files/ItemIdentity.h"

#include <optional>
#include <string>
#include <vector>

class LogHeads;

// One reading of a log the App Logs walk found: whether its files read as text (a log file's
// beginning, or every regular file of a log folder at any depth; links are never followed and
// special files never opened), and, for a log read to its end, its measurement taken from the same
// opens and examinations, so that a log folder is walked once instead of twice. The measurement is
// the one ApfsSizeCalculator::measure gives: allocated blocks of the entry and of everything below
// it on its device, folders included, each file with several names once (and in the footprint),
// nothing of a folder on another device or of a bind mount below it. The log's identity is read
// through the same descriptor as well. Stateless; any thread.
namespace LogTreeReading {

enum class Contents {
    text,           // read to its end: every regular file begins with text
    notText,        // a file that does not read as text, or something that cannot be opened or read
    tooManyEntries, // a folder with more entries than the bound, or nested deeper: not read to its end
    // read to its end, but a compressed log in it inflates to more than TextFileSample::gzipReadLimit,
    // and every other file begins with text
    tooLargeToCheck,
    // read to its end, every regular file begins with text, and the beginning of one (of a gzip
    // member) reads as the user's conversations (ConversationLines); only when lines are read
    conversation,
};

struct Reading {
    Contents contents = Contents::notText;
    // Set when the log was read to its end (text, tooLargeToCheck, conversation): what measuring it
    // would find.
    std::optional<ApfsSizeCalculator::Measurement> measurement;
    // The log's own (ItemIdentityReading::ofDescriptor of what was opened at the path, never through a
    // link), when measuring was asked for and the log could be opened.
    std::optional<ItemIdentity> identity;
};

// How a folder's entries are listed, as FolderNames::listSorted lists them with their types: a test
// stands in a file system that does not say what its entries are.
using Listing = int (*)(int folderFd, std::vector<std::string>& names, std::vector<unsigned char>* types);

// The log at `url`, a folder or a file as the walk found it (a link is never followed: it reads as
// notText). A folder's tree is read until `maximumEntries` entries or `deepestLevel` levels below
// it (its own entries are level 1); `measuring` false leaves the measurement and the identity out.
// `readingLines`: the text read is also asked whether it is a conversation, at no further reading.
// `heads`, when given, holds what the judge's walk of the same log already read of its files (made
// with the same readingLines): those files are taken from it instead of being read again. An entry
// whose type the listing does not say is examined; one that cannot be (other than gone) was never
// seen, and reads as notText. `listing`: null for FolderNames::listSorted.
[[nodiscard]] Reading read(const FileURL& url, bool isFolder, int maximumEntries, int deepestLevel, bool measuring = true,
                           bool readingLines = false, const LogHeads* heads = nullptr, Listing listing = nullptr);

} // namespace LogTreeReading
