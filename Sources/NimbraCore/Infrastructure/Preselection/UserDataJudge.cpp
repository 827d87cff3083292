#include "NimbraCore/Infrastructure/Preselection/UserDataJudge.h"

#include "NimbraCore/Infrastructure/Preselection/FileHead.h"
#include "NimbraCore/Infrastructure/Sizing/ParallelDirectorySizeWalker.h"
#include "NimbraCore/Platform/Files/DirectorySizeLister.h"
#include "NimbraCore/Scanners/Support/CleanerSupport.h"

#include <sys/stat.h>

#include <cstdint>

// Inside the judge's own namespace, where no other file's code is, so that a unity build carries the
// using-directive nowhere else.
namespace UserDataJudge {
namespace {

using namespace UserDataNames;

struct HeldNote {
    Held held;
    const char* text;
};

constexpr HeldNote heldNotes[] = {
    {recoveryCopies, "Holds autosaved or recovery copies of unsaved work. Save what you need before removing."},
    {drafts, "Holds drafts you have written. Review before removing."},
    {documents, "Holds documents or drawings, not only cached data. Review before removing."},
    // The words App Logs uses for a log that may hold conversations, so that both say it alike.
    {conversations, "Korvane cannot tell which program wrote this log. Some programs keep conversations in folders "
                    "like this. Review before removing."},
    {editHistory, "Holds a local history of your edits, which cannot be rebuilt. Review before removing."},
    {commandHistory, "Holds the history of commands you have typed. Review before removing."},
    {sessions, "Holds your saved sessions. Review before removing."},
    {learntWords, "Holds the words a program has learnt from you, which cannot be rebuilt. Review before removing."},
    {backups, "Holds backup copies of your files. Review before removing."},
    {receivedFiles, "Holds files received over Bluetooth. Move the ones you want to keep before removing."},
    {unknownDatabase, "Holds a database Korvane cannot tell the purpose of. Review before removing."},
    {unread, "Part of this could not be read, so Korvane cannot tell what it holds. Review before removing."},
    {unchecked, "This folder holds too many files to check each one. Review before removing."},
};

// What reading can add ranks below these: once one is found, nothing read changes the note.
constexpr unsigned outranksReading = recoveryCopies | drafts | documents;

std::string childOf(std::string_view folder, std::string_view name)
{
    std::string path(folder);
    if (path.empty() || path.back() != '/')
        path.push_back('/');
    path.append(name);
    return path;
}

// What one file's beginning adds to what its item holds.
unsigned heldByHead(const std::string& path, Reading reading)
{
    const std::optional<std::string> head = FileHead::read(path);
    if (!head)
        return unread;
    if (reading == Reading::drawing)
        return FileHead::isEditorDrawing(*head) ? documents : 0;
    if (reading == Reading::log || reading == Reading::gzipLog)
        return FileHead::isConversation(*head, reading == Reading::gzipLog) ? conversations : 0;
    switch (FileHead::kind(*head)) {
    case FileHead::Kind::document: return documents;
    case FileHead::Kind::commandHistory: return commandHistory;
    case FileHead::Kind::database: return unknownDatabase;
    case FileHead::Kind::nothing: return 0;
    }
    return 0;
}

} // namespace
} // namespace UserDataJudge

UserDataJudge::Judgement::Judgement(const FileURL& item, mode_t type) : root_(item.native())
{
    const std::string_view path(root_);
    const std::size_t slash = path.rfind('/');
    nameStart_ = slash == std::string_view::npos ? 0 : slash + 1;
    judge(slash == std::string_view::npos ? std::string_view() : path.substr(0, slash),
          slash == std::string_view::npos ? path : path.substr(slash + 1), type, true);
}

bool UserDataJudge::Judgement::watches(std::string_view folder) const
{
    if (folder.size() <= root_.size())
        return true;
    std::string_view below = folder.substr(root_.size());
    while (!below.empty()) {
        const std::size_t start = below.find_first_not_of('/');
        if (start == std::string_view::npos)
            break;
        below.remove_prefix(start);
        const std::size_t end = below.find('/');
        if (isShippedTreeName(below.substr(0, end)))
            return false;
        if (end == std::string_view::npos)
            break;
        below.remove_prefix(end);
    }
    return true;
}

void UserDataJudge::Judgement::saw(std::string_view folder, std::string_view name, mode_t type)
{
    judge(folder, name, type, false);
}

void UserDataJudge::Judgement::sawUnreadable()
{
    held_.fetch_or(unread, std::memory_order_relaxed);
}

void UserDataJudge::Judgement::judge(std::string_view folder, std::string_view name, mode_t type, bool topLevel)
{
    unsigned held = 0;
    Reading reading = Reading::none;
    if (type == S_IFDIR)
        held = heldByFolderName(name);
    else if (type == S_IFREG) {
        Reading asLog = Reading::none;
        held = heldByFileName(name, reading, asLog);
        // The folders are looked at only for a file that would count as a log in one.
        if (asLog != Reading::none && !topLevel && isInLogFolder(folder)) {
            held = 0;
            reading = asLog;
        }
    }
    if (topLevel && type == S_IFDIR && name == "obexd")
        held |= receivedFiles;
    if (held != 0)
        held_.fetch_or(held, std::memory_order_relaxed);
    if (reading == Reading::none)
        return;
    std::lock_guard lock(mutex_);
    if (toRead_.size() < std::size_t(maximumReadFiles))
        toRead_.emplace_back(childOf(folder, name), reading);
    else
        held_.fetch_or(unchecked, std::memory_order_relaxed);
}

bool UserDataJudge::Judgement::isInLogFolder(std::string_view folder) const
{
    if (folder.size() <= nameStart_)
        return false;
    std::string_view below = folder.substr(nameStart_);
    while (!below.empty()) {
        const std::size_t end = below.find('/');
        if (isLogFolderName(below.substr(0, end)))
            return true;
        if (end == std::string_view::npos)
            break;
        below.remove_prefix(end + 1);
    }
    return false;
}

unsigned UserDataJudge::Judgement::heldByReading()
{
    std::lock_guard lock(mutex_);
    unsigned held = 0;
    for (const auto& [path, reading] : toRead_) {
        held |= heldByHead(path, reading);
        if ((held & outranksReading) != 0)
            break;
    }
    return held;
}

std::optional<QString> UserDataJudge::Judgement::note()
{
    unsigned held = held_.load(std::memory_order_relaxed);
    // The files are read only while nothing of a higher priority than they can show was found.
    if ((held & outranksReading) == 0)
        held |= heldByReading();
    for (const HeldNote& row : heldNotes) {
        if ((held & row.held) != 0)
            return QString::fromLatin1(row.text);
    }
    return std::nullopt;
}

UserDataJudge::Measured UserDataJudge::measure(const FileURL& item, const ApfsSizeCalculator::CancelCheck& isCancelled)
{
    struct stat st {};
    if (item.isEmpty() || !DirectorySizeLister::statPath(item.native(), false, st))
        return {};
    Judgement judgement(item, st.st_mode & S_IFMT);
    Measured measured;
    if (S_ISDIR(st.st_mode))
        measured.measurement = ParallelDirectorySizeWalker::measureWatched(item, std::uint64_t(st.st_dev), judgement,
                                                                           isCancelled);
    else
        measured.measurement = {ApfsSizeCalculator::allocatedBytes(st), ApfsSizeCalculator::footprintOf(st), {}};
    if (!measured.measurement.unreadable.empty())
        judgement.sawUnreadable();
    measured.note = judgement.note();
    return measured;
}

std::optional<QString> UserDataJudge::note(const FileURL& item)
{
    return measure(item).note;
}

std::optional<QString> UserDataJudge::offeredNote(const Measured& measured)
{
    if (!measured.note)
        return std::nullopt;
    const auto sizeUnknown = CleanerSupport::sizeUnknownNote(measured.measurement.unreadable);
    return sizeUnknown ? *measured.note + QLatin1Char('\n') + *sizeUnknown : *measured.note;
}

QStringList UserDataJudge::notes()
{
    QStringList all;
    for (const HeldNote& row : heldNotes)
        all.append(QString::fromLatin1(row.text));
    return all;
}
