#include "NimbraCore/Scanners/Logs/LogTreeReading.h"

#include "NimbraCore/Infrastructure/Preselection/ConversationLines.h"
#include "NimbraCore/Infrastructure/Sizing/LinkedFileTally.h"
#include "NimbraCore/Platform/Files/Folders/DirectorySizeLister.h"
#include "NimbraCore/Platform/Files/Folders/FolderNames.h"
#include "NimbraCore/Platform/Files/Identity/ItemIdentityReading.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Platform/Files/Reading/RegularFile.h"
#include "NimbraCore/Platform/Files/Reading/TextFileSample.h"
#include "NimbraCore/Scanners/Logs/LogHeads.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

using LogTreeReading::Contents;

Contents logContentsOf(TextFileSample::Verdict verdict)
{
    switch (verdict) {
    case TextFileSample::Verdict::text: return Contents::text;
    case TextFileSample::Verdict::tooLargeToCheck: return Contents::tooLargeToCheck;
    case TextFileSample::Verdict::notText: break;
    }
    return Contents::notText;
}

// What a log read to its end holds, once the lines were asked about: a conversation outweighs a
// compressed log too large to check, as it says more of why the log is not ticked.
Contents withLines(Contents contents, const TextFileSample::SampleCheck& lines)
{
    const bool readToItsEnd = contents == Contents::text || contents == Contents::tooLargeToCheck;
    return readToItsEnd && lines.matched ? Contents::conversation : contents;
}

TextFileSample::SampleCheck conversationCheck(bool readingLines)
{
    return {readingLines ? &ConversationLines::readsAsConversation : nullptr, false};
}

// What a folder walk of the log would add up, gathered entry by entry as the reading meets them:
// only entries on the log's own device, and nothing below a folder the walk would not enter.
class Tally {
public:
    explicit Tally(std::uint64_t device) : device_(device) {}

    [[nodiscard]] std::uint64_t device() const { return device_; }

    void addFolder(const struct stat& st) { bytes_ += ApfsSizeCalculator::allocatedBytes(st); }

    // An entry that is not a folder; one with several names counts once.
    void addEntry(const struct stat& st)
    {
        if (std::uint64_t(st.st_dev) != device_)
            return;
        const std::int64_t blocks = ApfsSizeCalculator::allocatedBytes(st);
        if (st.st_nlink < 2 || st.st_ino == 0) {
            bytes_ += blocks;
            return;
        }
        bytes_ += linked_.add(FileKey::of(st), blocks, std::uint64_t(st.st_nlink));
    }

    [[nodiscard]] ApfsSizeCalculator::Measurement take()
    {
        LinkedFileTally::Result linked = linked_.take();
        return {std::max<std::int64_t>(bytes_ - linked.heldElsewhere, 0), std::move(linked.footprint), {},
                linked.heldElsewhere};
    }

private:
    const std::uint64_t device_;
    std::int64_t bytes_ = 0;
    LinkedFileTally linked_;
};

// The tree's reading below one open folder. A store hides its binary journal anywhere below the
// folder it shares with its logs (logs/db/000003.log), so every regular file is read, not a sample;
// the entries bound the work over the whole tree. `tally` is null where nothing counts: no measurement
// was asked for, or the folder lies on another device or is a bind mount, which a walk leaves out.
class TreeReader {
public:
    TreeReader(int maximumEntries, int deepestLevel, bool readingLines, const LogHeads* heads, LogTreeReading::Listing listing)
        : entriesLeft_(maximumEntries), deepestLevel_(deepestLevel), lines_(conversationCheck(readingLines)), heads_(heads),
          listing_(listing ? listing : static_cast<LogTreeReading::Listing>(&FolderNames::listSorted))
    {
    }

    // Whether a file read so far began with a conversation.
    [[nodiscard]] const TextFileSample::SampleCheck& lines() const { return lines_; }

    // `path`: the folder's, as the judge's walk names it, to find what it read there.
    Contents readFolder(int folderFd, const std::string& path, int level, Tally* tally)
    {
        std::vector<std::string> names;
        std::vector<unsigned char> types;
        if (listing_(folderFd, names, &types) != 0)
            return Contents::notText;
        // A compressed log too large to check leaves the rest to be read: a file that is no text
        // still keeps the folder out.
        Contents found = Contents::text;
        for (size_t i = 0; i < names.size(); ++i) {
            if (--entriesLeft_ < 0)
                return Contents::tooManyEntries;
            const Contents contents = readEntry(folderFd, path, names[i], types[i], level, tally);
            if (contents == Contents::tooLargeToCheck)
                found = contents;
            else if (contents != Contents::text)
                return contents;
        }
        return found;
    }

private:
    Contents readEntry(int folderFd, const std::string& folder, const std::string& name, unsigned char type, int level,
                       Tally* tally)
    {
        struct stat st {};
        if (type == DT_UNKNOWN) {
            // The file system does not say: examined once, for the type and for the tally.
            // Gone meanwhile: nothing to read or count. Listed but not examined (a folder that can
            // be listed but not entered): what it is was never seen, as with a file that cannot be
            // opened.
            if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                return errno == ENOENT ? Contents::text : Contents::notText;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
            if (type == DT_UNKNOWN && tally)
                tally->addEntry(st);
        } else if (type != DT_DIR && type != DT_REG && tally) {
            // A link or a special file is never opened; a walk counts its own blocks.
            if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode))
                tally->addEntry(st);
        }
        if (type == DT_REG) {
            const Contents contents = readFile(folderFd, folder, name, st);
            if (contents != Contents::notText && tally)
                tally->addEntry(st);
            return contents;
        }
        if (type != DT_DIR)
            return Contents::text;
        if (level >= deepestLevel_)
            return Contents::tooManyEntries;
        const OwnedDescriptor inner(::openat(folderFd, name.c_str(), noFollowFolderFlags));
        if (!inner)
            return Contents::notText;
        return readFolder(inner.get(), heads_ ? FolderNames::childPath(folder, name) : std::string(), level + 1,
                          tally ? entered(inner.get(), *tally) : nullptr);
    }

    // A regular file's beginning, as the judge read it where it did, else read now; `st` receives
    // its examination.
    Contents readFile(int folderFd, const std::string& folder, const std::string& name, struct stat& st)
    {
        if (const LogHeads::File* known = heads_ ? heads_->find(FolderNames::childPath(folder, name)) : nullptr) {
            st = known->st;
            if (known->text && known->conversation && lines_.matches)
                lines_.matched = true;
            return known->text ? Contents::text : Contents::notText;
        }
        return logContentsOf(TextFileSample::judge(folderFd, name.c_str(), &st, &lines_));
    }

    // The tally below a subfolder, as a walk decides whether to enter it; null when it does not.
    static Tally* entered(int folderFd, Tally& tally)
    {
        struct stat st {};
        bool mountRoot = false;
        if (!DirectorySizeLister::statFolder(folderFd, st, mountRoot) || std::uint64_t(st.st_dev) != tally.device()
            || mountRoot)
            return nullptr;
        tally.addFolder(st);
        return &tally;
    }

    int entriesLeft_;
    const int deepestLevel_;
    TextFileSample::SampleCheck lines_;
    const LogHeads* const heads_;
    const LogTreeReading::Listing listing_;
};

LogTreeReading::Reading readLogFile(const FileURL& url, bool measuring, bool readingLines, const LogHeads* heads)
{
    struct stat st {};
    const OwnedDescriptor fd = RegularFile::open(url, st);
    if (!fd)
        return {};
    LogTreeReading::Reading reading;
    if (measuring)
        reading.identity = ItemIdentityReading::ofDescriptor(fd.get());
    const std::string name = url.lastComponentNative();
    TextFileSample::SampleCheck lines = conversationCheck(readingLines);
    const LogHeads::File* known = heads ? heads->find(url.native()) : nullptr;
    if (known && known->text && known->conversation && lines.matches)
        lines.matched = true;
    const TextFileSample::Verdict verdict = !known ? TextFileSample::judgeOpenFile(fd.get(), st, name.c_str(), &lines)
        : known->text                              ? TextFileSample::Verdict::text
                                                   : TextFileSample::Verdict::notText;
    reading.contents = withLines(logContentsOf(verdict), lines);
    if (reading.contents == Contents::notText)
        return reading;
    if (measuring)
        reading.measurement = ApfsSizeCalculator::measureFile(url, st);
    return reading;
}

} // namespace

LogTreeReading::Reading LogTreeReading::read(const FileURL& url, bool isFolder, int maximumEntries, int deepestLevel,
                                             bool measuring, bool readingLines, const LogHeads* heads, Listing listing)
{
    if (!isFolder)
        return readLogFile(url, measuring, readingLines, heads);
    const OwnedDescriptor fd(::open(url.c_str(), noFollowFolderFlags));
    if (!fd)
        return {};
    Reading reading;
    std::optional<Tally> tally;
    if (measuring) {
        reading.identity = ItemIdentityReading::ofDescriptor(fd.get());
        // The log itself always counts, as the root of a walk does.
        struct stat st {};
        bool mountRoot = false;
        if (!DirectorySizeLister::statFolder(fd.get(), st, mountRoot))
            return reading;
        tally.emplace(std::uint64_t(st.st_dev));
        tally->addFolder(st);
    }
    TreeReader reader(maximumEntries, deepestLevel, readingLines, heads, listing);
    reading.contents = withLines(reader.readFolder(fd.get(), heads ? url.native() : std::string(), 1, tally ? &*tally : nullptr),
                                 reader.lines());
    if (reading.contents != Contents::notText && reading.contents != Contents::tooManyEntries && tally)
        reading.measurement = tally->take();
    return reading;
}
