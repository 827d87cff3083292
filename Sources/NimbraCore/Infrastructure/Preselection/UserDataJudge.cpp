#include "NimbraCore/Infrastructure/Preselection/UserDataJudge.h"

#include "NimbraCore/Infrastructure/Preselection/FileContent.h"
#include "NimbraCore/Infrastructure/Preselection/FileHead.h"
#include "NimbraCore/Infrastructure/Preselection/RecordFormats.h"
#include "NimbraCore/Infrastructure/Preselection/RuleStoreSample.h"
#include "NimbraCore/Infrastructure/Preselection/WriterCatalogue.h"
#include "NimbraCore/Infrastructure/Preselection/WriterRules.h"
#include "NimbraCore/Infrastructure/Preselection/TypedLines.h"
#include "NimbraCore/Infrastructure/Sizing/ParallelDirectorySizeWalker.h"
#include "NimbraCore/Platform/Desktop/Settings/SettingsValue.h"
#include "NimbraCore/Platform/Files/Folders/DirectorySizeLister.h"
#include "NimbraCore/Platform/Files/Folders/FolderNames.h"
#include "NimbraCore/Platform/Files/Reading/HeadReadRing.h"
#include "NimbraCore/Platform/Files/Reading/RegularFile.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Platform/Files/Errors/UnreadableText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <climits>
#include <initializer_list>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Inside the judge's own namespace, where no other file's code is, so that a unity build carries the
// using-directive nowhere else.
namespace UserDataJudge {

// The files of the folder a thread lists that wait to be read together: each judgement's are
// read once its folder is listed (or once capacity of them wait), while the folder is still open.
struct WaitingFile {
    std::size_t nameAt = 0; // in WaitingBatch::names, NUL-terminated
    struct stat st {};
};
struct WaitingBatch {
    std::string folder;
    std::string names;
    std::vector<WaitingFile> files;
};
// A folder of more files than one batch holds, whose batches the walk's other threads read: its
// own descriptor, open while any of them waits, and how many wait.
struct HandedFolder {
    explicit HandedFolder(int descriptor) : fd(descriptor) {}
    const OwnedDescriptor fd;
    std::atomic<int> waiting{0};
};
struct WaitingFiles {
    const void* judgement = nullptr; // whose files wait
    WaitingBatch batch;
    std::shared_ptr<HandedFolder> handed; // of the folder listed, once a batch was handed over
};

namespace {

using namespace UserDataNames;

struct HeldNote {
    Held held;
    const char* text;
};

// By weight, the heaviest first: an item's note names the heaviest of what it holds. What only the
// user made and nothing holds again comes first (unsaved work, drafts, documents, conversations,
// what they typed or did, their edits and sessions, what a program learnt from them, files sent to
// them); then a database whose purpose cannot be told; then backup copies, which a name alone
// tells and whose originals are kept elsewhere; then what could not be read, text no writer vouches
// for, of which nothing more is known, and what could not be heard.
constexpr HeldNote heldNotes[] = {
    {recoveryCopies, "Holds autosaved or recovery copies of unsaved work. Save what you need before removing."},
    {drafts, "Holds drafts you have written. Review before removing."},
    {documents, "Holds documents or drawings, not only cached data. Review before removing."},
    {conversations, "Holds your conversations: chat or mail. Review before removing."},
    {editHistory, "Holds a local history of your edits, which cannot be rebuilt. Review before removing."},
    {commandHistory, "Holds the history of commands you have typed. Review before removing."},
    {terminalCaptures, "Holds what a terminal showed: the commands you typed and their output. Review before removing."},
    {keptRecord, "Holds a record a program keeps of what you did, which cannot be rebuilt. Review before removing."},
    {sessions, "Holds your saved sessions. Review before removing."},
    {learntWords, "Holds the words a program has learnt from you, which cannot be rebuilt. Review before removing."},
    {receivedFiles, "Holds files received over Bluetooth. Move the ones you want to keep before removing."},
    {unknownDatabase, "Holds a database Korvane cannot tell the purpose of. Review before removing."},
    {backups, "Holds backup copies of your files. Review before removing."},
    {unread, "Part of this could not be read, so Korvane cannot tell what it holds. Review before removing."},
    {unvouchedText, "Holds text Korvane cannot tell who wrote, so it may be yours. Review before removing."},
    {unvouchedData, "Holds data Korvane cannot tell who wrote, so it may be yours. Review before removing."},
    {unheard, "Korvane could not read all of your settings, so it cannot tell whether they name a history kept here. "
              "Review before removing."},
};

constexpr const char* rebuiltIndexNote =
    "Holds an index its program rebuilds from your own files: it is made again after removing.";
constexpr const char* rebuiltStoreNote =
    "Holds a cache its program fetches or computes again when needed: it is made again after removing.";

// The line that names what decided a note, by Finding::Kind; "%1" the path, "%2" what was found.
constexpr const char* findingLines[] = {
    "Found in %1: its name says so.",
    "Found in %1: lines such as \"%2\".",
    "Found in %1: lines such as \"%2\".",
    "Found in %1: its first bytes show a document of type %2.",
    "Found in %1: its first bytes show an SQLite database.",
    "Found in %1: your settings name it as a history file.",
    "Found in %1: kept by %2.",
    "Found in %1: rebuilt by %2.",
    "Found in %1: it could not be read.",
    "Found in %1: your settings name its folder as where your editor keeps undo, swap or backup files.",
    "Found in %1: its format shows %2.",
    "Found in %1: no installed program is known to write it.",
    "Found in %1: no installed program is known to write it.",
};
constexpr const char* untypedDocumentLine = "Found in %1: its first bytes show a document or drawing.";

// How many files of a store of a rule that tells its files by their path alone must show them its
// writer's, each one tried, for its other files to be taken so unread.
constexpr int ruleStoreSampleSize = 4;

// Whether a file's mode lets the process of that user and groups read it, by its owner's, group's
// or others' bits: a file taken unread must be one that could be read, for what cannot be read is
// judged so.
bool modeAllowsReading(const struct stat& st, uid_t user, const std::vector<gid_t>& groups)
{
    if (user == 0)
        return true;
    if (st.st_uid == user)
        return (st.st_mode & S_IRUSR) != 0;
    if (std::find(groups.begin(), groups.end(), st.st_gid) != groups.end())
        return (st.st_mode & S_IRGRP) != 0;
    return (st.st_mode & S_IROTH) != 0;
}

std::vector<gid_t> processGroups()
{
    std::vector<gid_t> all(std::size_t(std::max(::getgroups(0, nullptr), 0)));
    all.resize(std::size_t(std::max(::getgroups(int(all.size()), all.data()), 0)));
    all.push_back(::getegid());
    return all;
}

// How much of a line a note shows.
constexpr std::size_t shownSampleBytes = 60;

bool isAtOrBelow(std::string_view path, std::string_view place)
{
    if (place.size() > 1 && place.back() == '/')
        place.remove_suffix(1);
    return path.starts_with(place) && (path.size() == place.size() || place == "/" || path[place.size()] == '/');
}

// The folder that holds the path ("/" for one directly in the root).
std::string_view holdingFolder(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, std::max<std::size_t>(slash, 1));
}

// Whether a folder the walk lists (of the item whose path is `rootSize` long) lies in a tree of
// installed packages or a repository (node_modules, .git ...). What is named there was named by a
// package's or a checkout's authors, not by the user: a package called "backup" keeps no backups. Its
// files are judged by what they hold and by their writer all the same.
bool belowShippedTree(std::string_view folder, std::size_t rootSize)
{
    std::string_view below = folder.size() > rootSize ? folder.substr(rootSize) : std::string_view();
    while (!below.empty()) {
        const std::size_t start = below.find_first_not_of('/');
        if (start == std::string_view::npos)
            break;
        below.remove_prefix(start);
        const std::size_t end = below.find('/');
        if (isShippedTreeName(below.substr(0, end)))
            return true;
        if (end == std::string_view::npos)
            break;
        below.remove_prefix(end);
    }
    return false;
}

// What a file an editor keeps in a folder the settings name holds.
unsigned heldInRecordFolder(EditorSettingsText::Keeps keeps)
{
    switch (keeps) {
    case EditorSettingsText::Keeps::undo: return editHistory;
    case EditorSettingsText::Keeps::swap: return recoveryCopies;
    case EditorSettingsText::Keeps::backup: return backups;
    case EditorSettingsText::Keeps::history: return commandHistory;
    }
    return commandHistory;
}

// A line as a note shows it: its first bytes, cut where a character ends, without control bytes.
std::string shownSample(std::string_view line)
{
    std::size_t length = std::min(line.size(), shownSampleBytes);
    while (length > 0 && length < line.size() && (static_cast<unsigned char>(line[length]) & 0xc0) == 0x80)
        --length;
    std::string shown(line.substr(0, length));
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    }
    if (length < line.size())
        shown += "…";
    return shown;
}

// The path as realpath gives it, in three calls however deep it lies (realpath asks each of its
// folders whether it is a link, and every offered item is resolved): the kernel names the folder
// or file the path opens. Through /proc/thread-self, the calling thread's own descriptor table;
// where /proc does not answer, or names what lies outside this process's root or is gone, by
// realpath. None when neither resolves it.
std::optional<std::string> resolvedThroughProc(const std::string& path)
{
    if (const OwnedDescriptor opened(::open(path.c_str(), O_PATH | O_CLOEXEC)); opened) {
        char link[48];
        std::snprintf(link, sizeof link, "/proc/thread-self/fd/%d", opened.get());
        std::string named(PATH_MAX, '\0');
        const ssize_t length = ::readlink(link, named.data(), named.size());
        if (length > 0 && std::size_t(length) < named.size()) {
            named.resize(std::size_t(length));
            if (named.starts_with('/') && !named.ends_with(" (deleted)"))
                return named;
        }
    }
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    if (!real)
        return std::nullopt;
    return std::string(real.get());
}

// The batches of one folder handed to other threads and not yet read, at most: the lister reads
// the others itself, so that a folder of a million files holds no million of them in memory.
constexpr int handedBatchesAtMost = 16;

WaitingFiles& threadWaitingFiles()
{
    thread_local WaitingFiles waiting;
    return waiting;
}

// The store placements of the folder a thread lists, and the stores they lead to once asked: one
// folder's many files look their store up once.
struct FolderStores {
    std::uint64_t generation = 0; // of the folder's facts (Judgement::FolderFacts)
    KnownStores::Placements placements;
    std::array<const void*, KnownStores::layoutCount> stores{};
};

FolderStores& threadFolderStores()
{
    thread_local FolderStores stores;
    return stores;
}

std::atomic<std::uint64_t> judgementsMade{0};

// What a judgement unpacked or turned into UTF-8, the calling thread's own.
FileHead::Decoded& threadDecoded()
{
    thread_local FileHead::Decoded decoded;
    return decoded;
}

// The start of the regular file `name` of the open folder, up to `limit` bytes; false where it
// cannot be opened or read.
bool readLonger(int folderFd, std::string_view name, std::string& bytes, std::size_t limit)
{
    std::optional<std::string> read = FileHead::readStart(folderFd, std::string(name).c_str(), limit);
    if (!read || read->empty())
        return false;
    bytes = std::move(*read);
    return true;
}

// The folder `levels` names above `folder`.
std::string_view folderAbove(std::string_view folder, int levels)
{
    for (; levels > 0; --levels) {
        const std::size_t slash = folder.rfind('/');
        folder = slash == std::string_view::npos ? std::string_view() : folder.substr(0, slash == 0 ? 1 : slash);
    }
    return folder;
}

// Whether the pieces, one after the other, come before `text` in byte order, as the path they make
// would.
bool piecesComeBefore(std::initializer_list<std::string_view> pieces, std::string_view text)
{
    for (const std::string_view piece : pieces) {
        const std::size_t common = std::min(piece.size(), text.size());
        if (const int order = piece.substr(0, common).compare(text.substr(0, common)); order != 0)
            return order < 0;
        if (piece.size() > text.size())
            return false;
        text.remove_prefix(common);
    }
    return !text.empty();
}

// The rules that tell a folder's files by their path alone (WriterRules::storeRulesOf), split for
// its many files: the folder's own rule, the first of what a writer makes again that holds for each
// of its files whatever its name or size (told for the folder as a whole), and the rules a file
// still asks: every rule before it, it, and the records after it (a record's rule that holds makes
// the file no store's). A rule of what writers make again after it is never the first that holds.
struct FolderRules {
    std::vector<WriterRules::FolderRule> asked;
    const WriterRules::FolderRule* own = nullptr; // one of asked; null where none holds for each file
};

void splitFolderRules(const std::vector<WriterRules::FolderRule>& rules, FolderRules& split)
{
    split.asked.clear();
    split.own = nullptr;
    std::optional<std::size_t> ownAt;
    for (const WriterRules::FolderRule& folderRule : rules) {
        const WriterCatalogue::Rule& rule = *folderRule.rule;
        if (!ownAt) {
            if (folderRule.told && !folderRule.record && !rule.size && !rule.minSize && rule.lastNames.empty())
                ownAt = split.asked.size();
            split.asked.push_back(folderRule);
        } else if (folderRule.record) {
            split.asked.push_back(folderRule);
        }
    }
    if (ownAt)
        split.own = &split.asked[*ownAt];
}

// Whether the store a file's rules found is the folder's own rule's, decided once for the folder.
bool isDecidedStoreFile(bool decided, const FolderRules& rules, const WriterRules::StoreFile& store)
{
    return decided && rules.own && store.rule == rules.own->rule;
}

std::string_view lastName(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// How surely a finding tells what the item holds: what the user's settings or a known writer say,
// then what a file's bytes show, then a name; a file that could not be read tells nothing.
int evidenceWeight(Finding::Kind kind)
{
    switch (kind) {
    case Finding::Kind::settings:
    case Finding::Kind::settingsFolder:
    case Finding::Kind::format:
    case Finding::Kind::keptBy: return 3;
    case Finding::Kind::typedLines:
    case Finding::Kind::conversation:
    case Finding::Kind::document:
    case Finding::Kind::database: return 2;
    case Finding::Kind::name:
    case Finding::Kind::unvouchedText:
    case Finding::Kind::unvouchedData: return 1;
    case Finding::Kind::rebuiltBy:
    case Finding::Kind::unreadable: break;
    }
    return 0;
}

QString findingLine(const Finding& finding)
{
    const QString path = QString::fromUtf8(finding.path);
    if (finding.kind == Finding::Kind::document && finding.sample.empty())
        return QString::fromLatin1(untypedDocumentLine).arg(path);
    const QString form = QString::fromUtf8(findingLines[int(finding.kind)]);
    switch (finding.kind) {
    case Finding::Kind::typedLines:
    case Finding::Kind::conversation:
    case Finding::Kind::format:
    case Finding::Kind::document: return form.arg(path, QString::fromUtf8(finding.sample));
    case Finding::Kind::keptBy:
    case Finding::Kind::rebuiltBy: return form.arg(path, finding.program);
    default: return form.arg(path);
    }
}

} // namespace
} // namespace UserDataJudge

std::optional<std::string> UserDataJudge::pathWithoutLinks(const std::string& path)
{
    return resolvedThroughProc(path);
}

UserDataJudge::Judgement::Judgement(const FileURL& item, mode_t type, const PreselectionEvidence& evidence,
                                    std::string_view folderWithoutLinks, TextRule textRule)
    : root_(item.native()), commands_(evidence.commands), installedWriters_(evidence.installedWriters),
      textRule_(textRule), id_(judgementsMade.fetch_add(1, std::memory_order_relaxed) + 1), user_(::geteuid()),
      groups_(processGroups())
{
    const std::string_view path(root_);
    const std::size_t slash = path.rfind('/');
    nameStart_ = slash == std::string_view::npos ? 0 : slash + 1;
    resolvedRoot_ = root_;
    if (!evidence.unheard.isEmpty())
        held_.fetch_or(unheard, std::memory_order_relaxed);
    if (!evidence.historyFiles.empty() || !evidence.historyPatterns.empty() || !evidence.writers.empty()
        || !evidence.recordFolders.empty()) {
        // The evidence names places without links; so is the item, once, to meet them.
        if (!folderWithoutLinks.empty() && type != S_IFLNK)
            resolvedRoot_ = FolderNames::childPath(folderWithoutLinks, path.substr(nameStart_));
        else if (std::optional<std::string> real = resolvedThroughProc(root_))
            resolvedRoot_ = std::move(*real);
        for (const std::string& file : evidence.historyFiles) {
            if (isAtOrBelow(file, resolvedRoot_))
                historyFiles_.push_back(file);
        }
        for (const std::string& pattern : evidence.historyPatterns) {
            if (SettingsValue::mayMatchAtOrBelow(pattern, resolvedRoot_))
                historyPatterns_.push_back(&pattern);
        }
        for (const PreselectionEvidence::Writer& writer : evidence.writers) {
            if (isAtOrBelow(writer.place, resolvedRoot_) || isAtOrBelow(resolvedRoot_, writer.place))
                writers_.push_back(&writer);
        }
        const std::string_view parent = holdingFolder(resolvedRoot_);
        for (const PreselectionEvidence::RecordFolder& folder : evidence.recordFolders) {
            if (folder.pattern ? SettingsValue::mayMatchAtOrBelow(folder.path, parent)
                               : isAtOrBelow(folder.path, resolvedRoot_) || folder.path == parent)
                recordFolders_.push_back(&folder);
        }
    }
    const std::string_view name = path.substr(nameStart_);
    if (type == S_IFDIR) {
        unsigned held = heldByFolderName(name);
        if (name == "obexd")
            held |= receivedFiles;
        if (held != 0) {
            flagged_.push_back({root_, held, std::string(name), 0});
            anyFlagged_.store(true, std::memory_order_relaxed);
        }
        if (const PreselectionEvidence::Writer* writer = writerOf(resolvedRoot_);
            writer && writer->kind == PreselectionEvidence::Writer::Kind::usersRecord)
            add(keptRecord, {Finding::Kind::keptBy, std::string(name), {}, writer->program});
    }
}

void UserDataJudge::Judgement::saw(std::string_view folder, int folderFd, std::string_view name, mode_t type,
                                   const struct stat* st)
{
    if (type == S_IFDIR) {
        if (const unsigned held = heldByFolderName(name); held != 0 && !belowShippedTree(folder, root_.size())) {
            std::lock_guard lock(mutex_);
            flagged_.push_back({FolderNames::childPath(folder, name), held, shownPath(folder, name), 0});
            anyFlagged_.store(true, std::memory_order_relaxed);
        }
        return;
    }
    if (type == S_IFREG && st)
        awaitRead(folder, folderFd, name, *st);
}

void UserDataJudge::Judgement::sawUnreadable()
{
    held_.fetch_or(unread, std::memory_order_relaxed);
}

void UserDataJudge::Judgement::readItself(const struct stat& st)
{
    const std::size_t slash = root_.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : root_.substr(0, slash);
    const OwnedDescriptor folderFd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folderFd) {
        add(unread, {Finding::Kind::unreadable, root_.substr(nameStart_), {}, {}});
        return;
    }
    // The item's own name is in root_ after the folder: a NUL-terminated name for the open.
    judgeFile(folder, folderFd.get(), std::string_view(root_).substr(nameStart_), st);
}

void UserDataJudge::Judgement::judgeFile(std::string_view folder, int folderFd, std::string_view name,
                                         const struct stat& st)
{
    if (judgedUnread(folder, -1, name, st))
        return;
    FileHead::Head& head = FileHead::threadHead();
    const bool read = FileHead::readListed(folderFd, name.data(), st, head);
    if (read && witness_)
        (*witness_)(folder, name, st, head);
    judgeHead(folder, folderFd, name, std::int64_t(st.st_size), read, head);
}

void UserDataJudge::Judgement::awaitRead(std::string_view folder, int folderFd, std::string_view name,
                                         const struct stat& st)
{
    if (judgedUnread(folder, folderFd, name, st))
        return;
    WaitingFiles& waiting = threadWaitingFiles();
    // Files left waiting by a listing that never ended (it threw) belong to another folder, and
    // perhaps to another judgement: they are not read through this folder.
    if (waiting.judgement != this || waiting.batch.folder != folder) {
        waiting.batch.files.clear();
        waiting.batch.names.clear();
        waiting.handed.reset();
        waiting.judgement = this;
        waiting.batch.folder.assign(folder);
    }
    WaitingFile& file = waiting.batch.files.emplace_back();
    file.nameAt = waiting.batch.names.size();
    waiting.batch.names.append(name).push_back('\0');
    file.st = st;
    if (waiting.batch.files.size() >= HeadReadRing::capacity && !handOver(waiting, folderFd))
        readWaiting(waiting.batch, folderFd);
}

bool UserDataJudge::Judgement::handOver(WaitingFiles& waiting, int folderFd)
{
    Helpers* const helpers = helpers_.load(std::memory_order_relaxed);
    if (!helpers)
        return false;
    if (!waiting.handed) {
        const int copy = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
        if (copy < 0)
            return false;
        waiting.handed = std::make_shared<HandedFolder>(copy);
    }
    if (waiting.handed->waiting.load(std::memory_order_relaxed) >= handedBatchesAtMost)
        return false;
    waiting.handed->waiting.fetch_add(1, std::memory_order_relaxed);
    auto batch = std::make_shared<WaitingBatch>();
    batch->folder = waiting.batch.folder;
    batch->names.swap(waiting.batch.names);
    batch->files.swap(waiting.batch.files);
    helpers->hand([this, batch, handed = waiting.handed] {
        readWaiting(*batch, handed->fd.get());
        handed->waiting.fetch_sub(1, std::memory_order_relaxed);
    });
    return true;
}

void UserDataJudge::Judgement::listed(std::string_view folder, int folderFd)
{
    WaitingFiles& waiting = threadWaitingFiles();
    if (waiting.judgement == this && waiting.batch.folder == folder)
        readWaiting(waiting.batch, folderFd);
    waiting.batch.files.clear();
    waiting.batch.names.clear();
    waiting.handed.reset();
}

void UserDataJudge::Judgement::readWaiting(WaitingBatch& batch, int folderFd)
{
    if (batch.files.empty())
        return;
    thread_local std::vector<FileHead::ListedFile> files; // kept for its memory
    files.clear();
    for (const WaitingFile& file : batch.files)
        files.push_back({batch.names.data() + file.nameAt, &file.st});
    FileHead::readListedMany(folderFd, files, [&](std::size_t index, bool read, const FileHead::Head& head) {
        const WaitingFile& file = batch.files[index];
        if (read && witness_)
            (*witness_)(batch.folder, files[index].name, file.st, head);
        judgeHead(batch.folder, folderFd, files[index].name, std::int64_t(file.st.st_size), read, head);
    });
    batch.files.clear();
    batch.names.clear();
}

bool UserDataJudge::Judgement::judgedUnread(std::string_view folder, int folderFd, std::string_view name,
                                            const struct stat& st)
{
    // An empty file holds nothing to lose, whatever it is called.
    if (st.st_size == 0)
        return true;
    const bool evidence = !writers_.empty() || !historyFiles_.empty() || !historyPatterns_.empty() || !recordFolders_.empty();
    // What the folder's files share is found once for the folder (the item itself, a file, alone).
    const FolderFacts* facts = folderFd >= 0 && folder.size() >= root_.size() ? &folderFacts(folder) : nullptr;
    // The file's path without links, as the evidence names places: a thread's own buffer, made
    // only where asked of the file itself (a folder's files share its place, and most of them are
    // named by no setting).
    thread_local std::string path;
    const PreselectionEvidence::Writer* place = nullptr;
    if (evidence) {
        const bool asksPath = !facts || !facts->filePlaces.empty() || !historyFiles_.empty() || !historyPatterns_.empty();
        if (asksPath && facts)
            FolderNames::assignChildPath(path, facts->resolved, name);
        else if (asksPath)
            path = evidencePath(folder, name);
        // What the user's settings name as a history is theirs, even in a place a program rebuilds.
        if (std::find(historyFiles_.begin(), historyFiles_.end(), path) != historyFiles_.end()
            || std::any_of(historyPatterns_.begin(), historyPatterns_.end(),
                           [&](const std::string* pattern) { return SettingsValue::matches(*pattern, path); })) {
            add(commandHistory, {Finding::Kind::settings, shownPath(folder, name), {}, {}});
            return true;
        }
        if (const PreselectionEvidence::RecordFolder* record = facts ? facts->recordFolder : recordFolderOf(holdingFolder(path))) {
            add(heldInRecordFolder(record->keeps), {Finding::Kind::settingsFolder, shownPath(folder, name), {}, {}});
            return true;
        }
        place = facts ? facts->place : writerOf(path);
        if (facts) {
            // A place that is a file of the folder is the innermost that holds it.
            for (const PreselectionEvidence::Writer* own : facts->filePlaces) {
                if (own->place == path)
                    place = own;
            }
        }
        if (place) {
            switch (place->kind) {
            case PreselectionEvidence::Writer::Kind::usersRecord:
                add(keptRecord, {Finding::Kind::keptBy, shownPath(folder, name), {}, place->program});
                return true;
            case PreselectionEvidence::Writer::Kind::rebuiltIndex:
                noteRebuilt(shownPlace(*place), place->program, rebuiltIndexNote);
                return true;
            case PreselectionEvidence::Writer::Kind::writersFiles:
                break; // its files are known by its rules, once read (judgedByFormat)
            }
        }
    }
    return facts
        && (isStoreEntry(folder, folderFd, name, *facts) || isRuleStoreFile(folder, folderFd, name, st, place, *facts));
}

const PreselectionEvidence::RecordFolder* UserDataJudge::Judgement::recordFolderOf(std::string_view folder) const
{
    for (const PreselectionEvidence::RecordFolder* record : recordFolders_) {
        if (record->pattern ? SettingsValue::matches(record->path, std::string(folder)) : record->path == folder)
            return record;
    }
    return nullptr;
}

const UserDataJudge::Judgement::FolderFacts& UserDataJudge::Judgement::folderFacts(std::string_view folder) const
{
    thread_local FolderFacts facts;
    if (facts.judgement == id_ && facts.folder == folder)
        return facts;
    facts.judgement = id_;
    facts.folder.assign(folder);
    ++facts.generation;
    facts.resolved = resolvedRoot_;
    facts.resolved.append(folder.substr(root_.size()));
    facts.recordFolder = recordFolders_.empty() ? nullptr : recordFolderOf(facts.resolved);
    facts.place = writers_.empty() ? nullptr : writerOf(facts.resolved);
    facts.filePlaces.clear();
    for (const PreselectionEvidence::Writer* writer : writers_) {
        if (holdingFolder(writer->place) == facts.resolved)
            facts.filePlaces.push_back(writer);
    }
    // The folder's path below its place, for the rules that hold below one.
    facts.placed = {};
    if (facts.place && facts.place->entry != PreselectionEvidence::Writer::noEntry) {
        facts.placed.entry = facts.place->entry;
        facts.placed.installed = facts.place->installed;
        facts.placed.below = facts.resolved.size() > facts.place->place.size()
            ? std::string_view(facts.resolved).substr(facts.place->place.size() + 1)
            : std::string_view();
    }
    // The rules that may hold in a folder of its placement are the same for the judgement's many
    // folders of one placement: found once for them by each thread, only the folder's path is
    // asked of them.
    struct Asked {
        std::uint64_t judgement = 0;
        std::optional<WriterRules::FolderRulesAsked> rules;
    };
    thread_local Asked asked;
    if (asked.judgement != id_ || !asked.rules) {
        asked.rules.emplace(WriterCatalogue::Catalogue::builtIn(), installedWriters_);
        asked.judgement = id_;
    }
    facts.storeRules = asked.rules->of(folder, facts.placed);
    return facts;
}

WriterRules::Placed UserDataJudge::Judgement::placedAt(const std::string& placePath, const PreselectionEvidence::Writer* place)
{
    WriterRules::Placed placed;
    if (place && place->entry != PreselectionEvidence::Writer::noEntry && placePath.size() > place->place.size()) {
        placed.entry = place->entry;
        placed.installed = place->installed;
        placed.below = std::string_view(placePath).substr(place->place.size() + 1);
    }
    return placed;
}

bool UserDataJudge::Judgement::isRuleStoreFile(std::string_view folder, int folderFd, std::string_view name,
                                               const struct stat& st, const PreselectionEvidence::Writer* place,
                                               const FolderFacts& facts)
{
    if (facts.storeRules.empty() || name.starts_with('.') || !modeAllowsReading(st, user_, groups_))
        return false;
    // What the folder's files share is found once for the folder (splitFolderRules): the rule that
    // holds for every one of them, and where no file of the folder is a writer's place itself, the
    // store that rule makes them files of (none where a folder of its path below its root begins
    // with a dot), whether a name counts, whether any copy of its program writes it, and the
    // store's sample. Each file then asks only the rules that could still decide otherwise, by its
    // name and size where none of them needs its path.
    struct FolderStore {
        std::uint64_t generation = 0; // of the folder's facts
        FolderRules rules;
        bool decided = false; // the folder's own rule's store is the same for each of its files
        std::optional<WriterRules::StoreFile> store;
        bool namesCount = false;
        bool anyCopy = false;
        RuleStore* sampled = nullptr;
    };
    thread_local FolderStore known;
    // The file's path as the walk names it, made only for what needs it.
    thread_local std::string path;
    // A file that is a writer's place itself lies below none of its places; the others lie where
    // their folder does.
    static const WriterRules::Placed nowhere;
    const WriterRules::Placed& placed = place == facts.place ? facts.placed : nowhere;
    if (known.generation != facts.generation) {
        known.generation = facts.generation;
        splitFolderRules(facts.storeRules, known.rules);
        known.decided = known.rules.own && facts.filePlaces.empty();
        known.store.reset();
        known.sampled = nullptr;
        if (known.decided) {
            const WriterRules::StoreFile own{known.rules.own->entry, known.rules.own->rule, known.rules.own->rootLength};
            FolderNames::assignChildPath(path, folder, name);
            if (path.find("/.", own.rootLength) == std::string::npos) {
                known.store = own;
                // Outside its writer's own place a name that warns of someone's work counts, as for a file
                // read; in a store told by its sample's format, everywhere: such a file is read.
                known.namesCount = placed.entry != own.entry || own.rule->sampled;
                known.anyCopy = WriterCatalogue::Catalogue::builtIn().entries()[own.entry].anyCopy;
                known.sampled = ruleStoreOf(own, path, folderFd);
            }
        }
    }
    // A file no rule of what writers make again may hold by its name and size is no store's file,
    // whatever its path (where the folder's own rule holds for each file, one always may).
    if (!known.decided && !WriterRules::mayHoldByNameAndSize(facts.storeRules, name, std::int64_t(st.st_size)))
        return false;
    const std::optional<WriterRules::StoreFile> store =
        WriterRules::storeFileOf(known.rules.asked, folder, name, std::int64_t(st.st_size), placed);
    if (!store)
        return false;
    bool namesCount = known.namesCount;
    bool anyCopy = known.anyCopy;
    RuleStore* sampled = known.sampled;
    if (!isDecidedStoreFile(known.decided, known.rules, *store)) {
        FolderNames::assignChildPath(path, folder, name);
        if (path.find("/.", store->rootLength) != std::string::npos)
            return false;
        namesCount = placed.entry != store->entry || store->rule->sampled;
        anyCopy = WriterCatalogue::Catalogue::builtIn().entries()[store->entry].anyCopy;
        sampled = ruleStoreOf(*store, path, folderFd);
    } else if (!known.store) {
        return false;
    }
    if (namesCount) {
        FileNaming naming;
        if (heldByFileName(name, naming) != 0)
            return false;
    }
    if (!sampled->vouched)
        return false;
    // The note names the store's writer, its place or the item, the same for each of its files but
    // where any copy of the program writes it (the file itself is then named): said once, and the
    // flag that says so, shared by the walk's threads, read before it is written.
    if (anyCopy || (!sampled->noted.load(std::memory_order_relaxed) && !sampled->noted.exchange(true, std::memory_order_relaxed))) {
        FileWriter writer;
        writer.found = {WriterRules::Outcome::made, store->entry};
        writer.place = place;
        noteMadeBy(writer, folder, name);
    }
    return true;
}

UserDataJudge::Judgement::RuleStore* UserDataJudge::Judgement::ruleStoreOf(const WriterRules::StoreFile& store,
                                                                           std::string_view path, int folderFd)
{
    // A folder's many files look their store up once.
    struct Last {
        std::uint64_t judgement = 0;
        const WriterCatalogue::Rule* rule = nullptr;
        std::string root;
        RuleStore* store = nullptr;
    };
    thread_local Last last;
    const std::string_view root = path.substr(0, store.rootLength);
    if (last.judgement == id_ && last.rule == store.rule && last.root == root)
        return last.store;
    std::pair<const WriterCatalogue::Rule*, std::string> key(store.rule, root);
    RuleStore* known = nullptr;
    {
        std::lock_guard lock(storesMutex_);
        if (const auto found = ruleStores_.find(key); found != ruleStores_.end())
            known = &found->second;
    }
    if (!known) {
        // Sampled while the walk's other threads go on, from the root reached from the listed
        // folder itself and opened anew.
        const std::string_view below = path.substr(store.rootLength + 1);
        std::string up = ".";
        for (std::size_t slash = below.find('/'); slash != std::string_view::npos; slash = below.find('/', slash + 1))
            up += "/..";
        const OwnedDescriptor rootFd(::openat(folderFd, up.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        const RegularFile::Opener opener;
        // A sample tries many files of a few folders: the rules a file is asked of are found once
        // for each folder.
        WriterRules::FolderRulesAsked rulesAsked(WriterCatalogue::Catalogue::builtIn(), installedWriters_);
        const auto tryFile = [&](std::string_view relative, int fd, const char* name, const struct stat& st) {
            const std::string file = std::string(root) + "/" + std::string(relative);
            const std::string placePath =
                file.starts_with(root_) ? resolvedRoot_ + file.substr(root_.size()) : file;
            const WriterRules::Placed placed = placedAt(placePath, writers_.empty() ? nullptr : writerOf(placePath));
            WriterRules::Placed folderPlaced = placed;
            folderPlaced.below = placed.below.substr(0, std::min(placed.below.rfind('/'), placed.below.size()));
            if (placed.below.find('/') == std::string_view::npos)
                folderPlaced.below = {};
            const std::optional<WriterRules::StoreFile> one =
                WriterRules::storeFileOf(rulesAsked.of(holdingFolder(file), folderPlaced), holdingFolder(file),
                                         std::string_view(name), std::int64_t(st.st_size), folderPlaced);
            if (!one || one->rule != store.rule || one->rootLength != store.rootLength)
                return RuleStoreSample::Tried::notOne;
            // Judged as any file of the store is when read: by what its bytes hold.
            FileHead::Head& head = FileHead::threadHead();
            if (!FileHead::readAt(fd, name, opener, head) || head.length == 0)
                return RuleStoreSample::Tried::notFormed;
            FileHead::Finding found = FileHead::decode(head.view(), head.truncated, threadDecoded());
            if (found.packing != FileContent::Packing::none
                || RecordFormats::recordOf(std::string_view(name), found.content, found.contentTruncated, found.text))
                return RuleStoreSample::Tried::notFormed;
            const WriterRules::File read{file, std::string_view(name), head.view(), found.content, found.text,
                                         found.contentTruncated, std::int64_t(st.st_size), fd};
            const WriterRules::Found writer = WriterRules::judge(WriterCatalogue::Catalogue::builtIn(), read, placed, installedWriters_);
            // A store told by its format is confirmed only by files in that very format.
            const bool formed = writer.outcome == WriterRules::Outcome::made && writer.entry == store.entry
                && (!store.rule->sampled || WriterRules::holds(*store.rule, read, placed.below));
            return formed ? RuleStoreSample::Tried::formed : RuleStoreSample::Tried::notFormed;
        };
        const bool vouched = rootFd && RuleStoreSample::everyTriedFormed(rootFd.get(), ruleStoreSampleSize, tryFile);
        std::lock_guard lock(storesMutex_);
        known = &ruleStores_.try_emplace(std::move(key), vouched).first->second;
    }
    last = {id_, store.rule, std::string(root), known};
    return known;
}

bool UserDataJudge::Judgement::isStoreEntry(std::string_view folder, int folderFd, std::string_view name,
                                            const FolderFacts& facts)
{
    FolderStores& cached = threadFolderStores();
    if (cached.generation != facts.generation) {
        cached.generation = facts.generation;
        cached.placements.count = 0;
        cached.stores.fill(nullptr);
        // Only a store the catalogue names a writer of is anyone's; one its program keeps as its own
        // is its writer's only while that is installed: the stores no file of the folder can be an
        // entry of are left out once for the folder.
        const KnownStores::Placements all = KnownStores::placementsOf(folder);
        for (std::size_t i = 0; i < all.count; ++i) {
            const std::optional<std::size_t> writer = WriterCatalogue::Catalogue::builtIn().storeIndex(all.placed[i].layout);
            if (writer && (WriterCatalogue::Catalogue::builtIn().entries()[*writer].anyCopy || installedWriters_.has(*writer)))
                cached.placements.placed[cached.placements.count++] = all.placed[i];
        }
    }
    for (std::size_t i = 0; i < cached.placements.count; ++i) {
        const KnownStores::Placement& placement = cached.placements.placed[i];
        if (!KnownStores::fitsEntry(placement, name))
            continue;
        const std::optional<std::size_t> writer = WriterCatalogue::Catalogue::builtIn().storeIndex(placement.layout);
        if (!writer || (!WriterCatalogue::Catalogue::builtIn().entries()[*writer].anyCopy && !isOwnStoreHere(*writer, folder, name)))
            continue;
        if (!cached.stores[i])
            cached.stores[i] = &storeOf(folder, folderFd, placement);
        const Store& store = *static_cast<const Store*>(cached.stores[i]);
        if (!store.sampled.vouched)
            continue;
        if ((placement.letGo || !store.sampled.everyRead)
            && !KnownStores::isFormedEntry(placement, store.sampled, lastName(store.root), folderFd, lastName(folder),
                                           std::string(name).c_str()))
            continue;
        if (!store.noted.load(std::memory_order_relaxed) && !store.noted.exchange(true, std::memory_order_relaxed)) {
            // Named from the item down; a store whose root lies above the item is the item.
            std::string shown = root_.substr(nameStart_);
            if (store.root.size() > root_.size() && isAtOrBelow(store.root, root_))
                shown.append(store.root.substr(root_.size()));
            noteRebuilt(std::move(shown), QString::fromStdString(WriterCatalogue::Catalogue::builtIn().entries()[*writer].program),
                        rebuiltStoreNote);
        }
        return true;
    }
    return false;
}

bool UserDataJudge::Judgement::isOwnStoreHere(std::size_t writer, std::string_view folder, std::string_view name) const
{
    if (!installedWriters_.has(writer))
        return false;
    // Its store, moved into another writer's place, is no longer its own.
    if (writers_.empty())
        return true;
    const PreselectionEvidence::Writer* place = writerOf(evidencePath(folder, name));
    return !place || place->entry == writer || place->entry == PreselectionEvidence::Writer::noEntry;
}

const UserDataJudge::Judgement::Store& UserDataJudge::Judgement::storeOf(std::string_view folder, int folderFd,
                                                                          const KnownStores::Placement& placement)
{
    const std::string_view root = folderAbove(folder, placement.rootLevels);
    std::pair<KnownStores::Layout, std::string> key(placement.layout, root);
    {
        std::lock_guard lock(storesMutex_);
        if (const auto found = stores_.find(key); found != stores_.end())
            return found->second;
    }
    // Sampled while the walk's other threads go on (two that meet a new root at once both sample
    // it, and the first to be done is kept). Reached from the listed folder itself, whatever links
    // its path went through, and opened anew: its listing is read from its start, whatever the
    // walk's descriptor has read.
    std::string up = ".";
    for (int level = 0; level < placement.rootLevels; ++level)
        up += "/..";
    const OwnedDescriptor rootFd(::openat(folderFd, up.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    KnownStores::Sampled sampled;
    if (!root.empty() && rootFd)
        sampled = KnownStores::sample(placement.layout, rootFd.get(), lastName(root));
    std::lock_guard lock(storesMutex_);
    return stores_.try_emplace(std::move(key), std::string(root), placement.layout, std::move(sampled)).first->second;
}

void UserDataJudge::Judgement::noteRebuilt(std::string shown, QString program, const char* note)
{
    std::lock_guard lock(mutex_);
    if (!rebuilt_ || shown < rebuilt_->path)
        rebuilt_ = Rebuilt{std::move(shown), std::move(program), note};
}

void UserDataJudge::Judgement::judgeHead(std::string_view folder, int folderFd, std::string_view name, std::int64_t size,
                                         bool read, const FileHead::Head& head)
{
    if (!read) {
        add(unread, {Finding::Kind::unreadable, shownPath(folder, name), {}, {}});
        return;
    }
    if (head.length == 0)
        return;
    FileHead::Decoded& decoded = threadDecoded();
    FileHead::Finding found = FileHead::decode(head.view(), head.truncated, decoded);
    // A stream that shows nothing before its first block is read on, within bounds.
    std::string longer;
    if (found.packing != FileContent::Packing::none && !found.unpacked && head.truncated && folderFd >= 0
        && readLonger(folderFd, name, longer, FileContent::packedReadLimit))
        found = FileHead::decode(longer, true, decoded);
    const bool text = found.text;
    // A picture is no one's work by its name, whatever it or its folders are called; only files
    // received over Bluetooth are the user's, pictures or not, and a picture a clipboard's place
    // keeps is one the user copied.
    const bool picture = found.kind == FileHead::Kind::picture;
    // A compressed stream is judged by what it holds: its writer's only where a rule names its
    // compression and the format of what it holds (WriterRules::holds).
    const FileWriter writer = writerOfFile(folder, folderFd, name, size, head, found);
    // In its writer's own place, a file its installed writer makes is the writer's whatever it is
    // called (a completion of a command named "...-recovery-time").
    if (writer.found.outcome == WriterRules::Outcome::made && writer.place && writer.place->entry == writer.found.entry) {
        noteMadeBy(writer, folder, name);
        return;
    }
    // What its name says is asked only of a file no writer made in its place: the many a writer
    // made there need no name read. In a tree of installed packages or a repository names are a
    // package's, not the user's.
    FileNaming naming;
    unsigned byName = heldByFileName(name, naming);
    if ((byName != 0 || naming.namedHistory) && belowShippedTree(folder, root_.size())) {
        byName = 0;
        naming.namedHistory = false;
    }
    if (!picture && byName != 0) {
        add(byName, {Finding::Kind::name, shownPath(folder, name), {}, {}});
    }
    if (judgedByFormat(folder, name, found, writer))
        return;
    // What its lines say is asked only of a file no writer vouched for: of one that is made again,
    // the answer would change nothing.
    FileHead::judgeText(found, naming.programCode ? std::nullopt : std::optional(commands_));
    switch (found.kind) {
    case FileHead::Kind::document:
        add(documents, {Finding::Kind::document, shownPath(folder, name), std::string(found.detail), {}});
        break;
    case FileHead::Kind::commandHistory:
        add(commandHistory, {Finding::Kind::typedLines, shownPath(folder, name), shownSample(found.sample), {}});
        break;
    case FileHead::Kind::conversation:
        add(conversations, {Finding::Kind::conversation, shownPath(folder, name), shownSample(found.sample), {}});
        break;
    case FileHead::Kind::database:
        if (naming.namedHistory)
            // A database named as a history is a program's record of what the user did (a
            // browser's "History", Epiphany's ephy-history.db): its purpose is told by its name.
            add(keptRecord, {Finding::Kind::name, shownPath(folder, name), {}, {}});
        else
            add(unknownDatabase, {Finding::Kind::database, shownPath(folder, name), {}, {}});
        break;
    case FileHead::Kind::nothing:
    case FileHead::Kind::picture: break;
    }
    // A file named as a history is one where its text is no file of its own structure.
    if (naming.namedHistory && found.kind == FileHead::Kind::nothing && text
        && !TypedLines::showsStructure(found.content, found.contentTruncated)) {
        const std::string_view lines = found.content;
        add(commandHistory, {Finding::Kind::typedLines, shownPath(folder, name),
                             shownSample(lines.substr(0, std::min(lines.find('\n'), lines.size()))), {}});
    }
    // No writer vouched for this file (judgedByFormat): whatever it says or holds, it may be the
    // user's. A file of nothing but zero bytes, read to its end, holds nothing to lose, as an empty
    // one does.
    if (textRule_ == TextRule::writerVouches && !(!head.truncated && FileHead::isBlank(head.view()))) {
        if (text)
            addUnvouched(unvouchedText, folder, name);
        else if (found.kind == FileHead::Kind::nothing || found.kind == FileHead::Kind::picture)
            addUnvouched(unvouchedData, folder, name);
    }
    if (anyFlagged_.load(std::memory_order_relaxed))
        confirmFolders(folder, picture ? unsigned(receivedFiles | keptRecord) : ~0u);
}

void UserDataJudge::Judgement::confirmFolders(std::string_view folder, unsigned counted)
{
    std::vector<std::pair<unsigned, std::string>> confirmed;
    {
        std::lock_guard lock(mutex_);
        for (FlaggedFolder& flagged : flagged_) {
            const unsigned held = flagged.held & counted & ~flagged.confirmed;
            if (held != 0 && isAtOrBelow(folder, flagged.path)) {
                // Once is enough: the many files below a folder need not name it again.
                flagged.confirmed |= held;
                confirmed.emplace_back(held, flagged.shown);
            }
        }
    }
    for (auto& [held, shown] : confirmed)
        add(held, {Finding::Kind::name, std::move(shown), {}, {}});
}

void UserDataJudge::Judgement::add(unsigned held, Finding finding)
{
    held_.fetch_or(held, std::memory_order_relaxed);
    const int weight = evidenceWeight(finding.kind);
    std::lock_guard lock(mutex_);
    // Of several findings of one kind, the surest names it, then the first by path, whichever thread
    // found it first.
    for (unsigned bits = held; bits != 0; bits &= bits - 1) {
        const int index = std::countr_zero(bits);
        if (std::size_t(index) >= findings_.size())
            continue;
        auto& slot = findings_[std::size_t(index)];
        const int slotWeight = slot ? evidenceWeight(slot->kind) : -1;
        if (weight > slotWeight || (weight == slotWeight && finding.path < slot->path))
            slot = finding;
    }
}

void UserDataJudge::Judgement::addUnvouched(unsigned held, std::string_view folder, std::string_view name)
{
    // Most files of a cache no writer vouches for are such files: the path is made only for one
    // that comes before the one the note names so far.
    held_.fetch_or(held, std::memory_order_relaxed);
    {
        std::lock_guard lock(mutex_);
        const auto& slot = findings_[std::size_t(std::countr_zero(held))];
        const std::string_view item = std::string_view(root_).substr(nameStart_);
        const bool before = folder.size() < root_.size()
            ? piecesComeBefore({name}, slot ? slot->path : std::string_view())
            : piecesComeBefore({item, folder.substr(root_.size()), "/", name}, slot ? slot->path : std::string_view());
        if (slot && !before)
            return;
    }
    add(held, {held == unvouchedText ? Finding::Kind::unvouchedText : Finding::Kind::unvouchedData, shownPath(folder, name),
               {}, {}});
}

std::string UserDataJudge::Judgement::shownPath(std::string_view folder, std::string_view name) const
{
    if (folder.size() < root_.size())
        return std::string(name); // the item itself, a file
    std::string shown = root_.substr(nameStart_);
    if (folder.size() > root_.size())
        shown.append(folder.substr(root_.size()));
    return FolderNames::childPath(shown, name);
}

std::string UserDataJudge::Judgement::evidencePath(std::string_view folder, std::string_view name) const
{
    std::string path = resolvedRoot_;
    if (folder.size() > root_.size())
        path.append(folder.substr(root_.size()));
    return folder.size() < root_.size() ? path : FolderNames::childPath(path, name);
}

UserDataJudge::Judgement::FileWriter UserDataJudge::Judgement::writerOfFile(std::string_view folder, int folderFd,
                                                                            std::string_view name, std::int64_t size,
                                                                            const FileHead::Head& head,
                                                                            const FileHead::Finding& found) const
{
    thread_local std::string path; // kept for its memory: asked of every file read
    FolderNames::assignChildPath(path, folder, name);
    const bool packed = found.packing != FileContent::Packing::none;
    const WriterRules::File file{path, name, packed ? found.content : head.view(), found.content, found.text,
                                 found.contentTruncated, size, folderFd, found.packing};
    WriterRules::Placed placed;
    FileWriter writer;
    if (!writers_.empty()) {
        const std::string placePath = evidencePath(folder, name);
        const PreselectionEvidence::Writer* place = writerOf(placePath);
        if (place && place->entry != PreselectionEvidence::Writer::noEntry && placePath.size() > place->place.size()) {
            writer.place = place;
            placed.entry = place->entry;
            placed.installed = place->installed;
            placed.below = std::string_view(placePath).substr(place->place.size() + 1);
            writer.found = WriterRules::judge(WriterCatalogue::Catalogue::builtIn(), file, placed, installedWriters_);
            return writer;
        }
    }
    writer.found = WriterRules::judge(WriterCatalogue::Catalogue::builtIn(), file, placed, installedWriters_);
    return writer;
}

void UserDataJudge::Judgement::noteMadeBy(const FileWriter& writer, std::string_view folder, std::string_view name)
{
    const WriterCatalogue::Entry& entry = WriterCatalogue::Catalogue::builtIn().entries()[writer.found.entry];
    // Named as its place names its writer (with its package), else by the catalogue; and from the
    // item down: a store's own file by its path (an index, a salt), a place by its folder, anything
    // else by the item, or the file that is the item.
    const bool inItsPlace = writer.place && writer.place->entry == writer.found.entry;
    if (!entry.anyCopy) {
        // The same place and program for each of the writer's many files here: each thread names
        // them once, not once per file (the note keeps the first by path whoever names it).
        struct Named {
            std::uint64_t judgement = 0;
            const PreselectionEvidence::Writer* place = nullptr;
            std::size_t entry = 0;
        };
        thread_local Named named;
        const PreselectionEvidence::Writer* const place = inItsPlace ? writer.place : nullptr;
        if (named.judgement == id_ && named.place == place && named.entry == writer.found.entry)
            return;
        named = {id_, place, writer.found.entry};
    }
    const QString program = inItsPlace ? writer.place->program : QString::fromStdString(entry.program);
    noteRebuilt(entry.anyCopy ? shownPath(folder, name) : inItsPlace ? shownPlace(*writer.place) : root_.substr(nameStart_),
                program, rebuiltStoreNote);
}

bool UserDataJudge::Judgement::judgedByFormat(std::string_view folder, std::string_view name, const FileHead::Finding& found,
                                              const FileWriter& writer)
{
    if (const std::optional<RecordFormats::Record> record =
            RecordFormats::recordOf(name, found.content, found.contentTruncated, found.text)) {
        add(record->held, {Finding::Kind::format, shownPath(folder, name), record->what, {}});
        if (anyFlagged_.load(std::memory_order_relaxed))
            confirmFolders(folder, ~0u);
        return true;
    }
    switch (writer.found.outcome) {
    case WriterRules::Outcome::record: {
        const bool inItsPlace = writer.place && writer.place->entry == writer.found.entry;
        add(keptRecord, {Finding::Kind::keptBy, shownPath(folder, name), {},
                         inItsPlace ? writer.place->program
                                    : QString::fromStdString(WriterCatalogue::Catalogue::builtIn().entries()[writer.found.entry].program)});
        if (anyFlagged_.load(std::memory_order_relaxed))
            confirmFolders(folder, ~0u);
        return true;
    }
    case WriterRules::Outcome::made:
        noteMadeBy(writer, folder, name);
        return true;
    case WriterRules::Outcome::madeByMissing:
        // A writer's own format tells what the file is (a build cache's list of sources is no
        // one's typing), but only the installed writer makes it again.
        if (textRule_ == TextRule::writerVouches)
            addUnvouched(found.text ? unvouchedText : unvouchedData, folder, name);
        return textRule_ == TextRule::writerVouches;
    case WriterRules::Outcome::none: break;
    }
    return false;
}

std::string UserDataJudge::Judgement::shownPlace(const PreselectionEvidence::Writer& writer) const
{
    // The place its writer makes again is named, not one of its many files.
    std::string shown = root_.substr(nameStart_);
    if (writer.place.size() > resolvedRoot_.size())
        shown.append(writer.place.substr(resolvedRoot_.size()));
    return shown;
}

const PreselectionEvidence::Writer* UserDataJudge::Judgement::writerOf(const std::string& path) const
{
    const PreselectionEvidence::Writer* innermost = nullptr;
    for (const PreselectionEvidence::Writer* writer : writers_) {
        if (isAtOrBelow(path, writer->place) && (!innermost || writer->place.size() > innermost->place.size()))
            innermost = writer;
    }
    return innermost;
}

UserDataJudge::Judgement::Verdict UserDataJudge::Judgement::verdict()
{
    const unsigned held = held_.load(std::memory_order_relaxed);
    std::lock_guard lock(mutex_);
    for (const HeldNote& row : heldNotes) {
        if ((held & row.held) == 0)
            continue;
        QString note = QString::fromLatin1(row.text);
        if (const auto& finding = findings_[std::size_t(std::countr_zero(unsigned(row.held)))])
            note += QLatin1Char('\n') + findingLine(*finding);
        return {note, std::nullopt};
    }
    if (rebuilt_) {
        const Finding finding{Finding::Kind::rebuiltBy, rebuilt_->path, {}, rebuilt_->program};
        return {std::nullopt, QString::fromLatin1(rebuilt_->note) + QLatin1Char('\n') + findingLine(finding)};
    }
    return {};
}

UserDataJudge::Measured UserDataJudge::measure(const FileURL& item, const ApfsSizeCalculator::CancelCheck& isCancelled,
                                               const PreselectionEvidence& evidence, const HeadWitness& witness,
                                               std::string_view folderWithoutLinks, TextRule textRule)
{
    struct stat st {};
    if (item.isEmpty() || !DirectorySizeLister::statPath(item.native(), false, st))
        return {};
    Judgement judgement(item, st.st_mode & S_IFMT, evidence, folderWithoutLinks, textRule);
    if (witness)
        judgement.showHeads(witness);
    Measured measured;
    if (S_ISDIR(st.st_mode)) {
        measured.measurement = ParallelDirectorySizeWalker::measureWatched(item, std::uint64_t(st.st_dev), judgement,
                                                                           isCancelled);
    } else {
        measured.measurement = ApfsSizeCalculator::measureFile(item, st);
        if (S_ISREG(st.st_mode))
            judgement.readItself(st);
    }
    if (!measured.measurement.unreadable.empty())
        judgement.sawUnreadable();
    Judgement::Verdict verdict = judgement.verdict();
    measured.note = std::move(verdict.note);
    measured.rebuiltNote = std::move(verdict.rebuiltNote);
    return measured;
}

std::optional<QString> UserDataJudge::note(const FileURL& item, const PreselectionEvidence& evidence, TextRule textRule)
{
    return measure(item, {}, evidence, {}, {}, textRule).note;
}

std::optional<QString> UserDataJudge::offeredNote(const Measured& measured)
{
    if (!measured.note)
        return std::nullopt;
    const auto sizeUnknown = UnreadableText::sizeUnknownNote(measured.measurement.unreadable);
    return sizeUnknown ? *measured.note + QLatin1Char('\n') + *sizeUnknown : *measured.note;
}

QStringList UserDataJudge::notes()
{
    QStringList all;
    for (const HeldNote& row : heldNotes)
        all.append(QString::fromLatin1(row.text));
    all.append(QString::fromLatin1(rebuiltIndexNote));
    all.append(QString::fromLatin1(rebuiltStoreNote));
    return all;
}

QStringList UserDataJudge::findingForms()
{
    QStringList all;
    for (const char* form : findingLines) {
        if (!all.contains(QString::fromUtf8(form)))
            all.append(QString::fromUtf8(form));
    }
    all.append(QString::fromLatin1(untypedDocumentLine));
    return all;
}
