#pragma once

#include "NimbraCore/Infrastructure/Preselection/FileHead.h"
#include "NimbraCore/Infrastructure/Preselection/KnownStores.h"
#include "NimbraCore/Infrastructure/Preselection/PreselectionEvidence.h"
#include "NimbraCore/Infrastructure/Preselection/TypedLines.h"
#include "NimbraCore/Infrastructure/Preselection/UserDataNames.h"
#include "NimbraCore/Infrastructure/Preselection/WriterRules.h"
#include "NimbraCore/Infrastructure/Sizing/ApfsSizeCalculator.h"
#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Platform/Files/Folders/DirectorySizeLister.h"

#include <QString>
#include <QStringList>

#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The one judge of whether an offered item may start ticked, asked by every path that offers one:
// App Caches for each entry of the caches folder, App Logs for each log, an application's leftovers
// and the orphaned folders. It judges what the item holds, to its last file, while the item is
// measured: the measuring walk shows the judgement every entry it lists, with the open folder that
// lists it, and the judgement reads the first bytes of every regular file there (FileHead), whatever
// the file is called, on the walk's own threads. Programs keep more than what they can fetch or
// compute again (the user's unsaved work, documents, conversations, what they learnt from the user,
// the history of what the user typed). An item holding any of these is still offered whole, but
// with caution, unselected, under a note that says what it holds and names the file that decided
// it and what was found there; so is one it could not judge: one with a part that could not be
// read. No evidence, no tick. Of several things an item holds, the note names the heaviest (the
// order of UserDataJudge.cpp's notes: the user's own work and records before a database of unknown
// purpose, before backup copies), and of one thing the surest finding (what the settings or a
// known writer say, then a file's bytes, then a name).
//
// Every file is cleared only by its writer: a file is the user's unless its place and its own format
// show an installed writer that makes it again (the writer catalogue's rules, WriterRules; a store's
// entries, KnownStores), whatever its words say (a "generated" comment, a mode line) or however it
// is built (JSON, XML, Lisp, lines shaped as settings); a file that could not be read counts as
// such a file, an empty file holds nothing. Records are known by their own format wherever they lie
// (RecordFormats: an editor's undo and swap files, a shell's or a REPL's history, a terminal's
// capture), and so are the records the catalogue's writers keep (zoxide's database). App Logs judges its logs' text by their
// contents and its own rule of who wrote them (TextRule::contentsTell).
//
// What names say is in UserDataNames, what first bytes say in FileHead. A name adds a danger sign
// only to a file that can hold someone's work: never to an empty file or a picture (a program's
// album art for an album called "Recovery"; only a place named as a clipboard's keeps the pictures
// the user copied), and a folder's name only where the folder holds such a file (an empty
// "sessions" folder saves no session). A database named as a history (a browser's "History") is a
// record of what the user did. Besides them: obexd, the Bluetooth file-transfer service, keeps the
// files it received in an item of its own name. In a tree of installed packages or a repository
// (node_modules, site-packages, .git ...) names are a package's, not the user's, and add no sign;
// its files are judged by what they hold and by their writer as anywhere else. Links are never followed.
//
// What the user's settings and the package manager's records say (PreselectionEvidence) is heard
// too: a file the settings name as a history is one, whatever it holds, and so is a file directly in
// a folder they name for an editor's undo, swap or backup files; the user's own commands make more
// lines typed than their shape alone does (TypedLines); a place a known writer keeps the user's
// record in is caution; a place a known writer rebuilds from the user's own files (a desktop search
// index) is safe, its note saying it will be rebuilt, and nothing in it is read; in the place where an installed fish writes
// the completions it generates from the manual pages, a file that begins as fish writes them is
// fish's, whatever its name says, and any other is judged as anywhere else. So is a store a program
// keeps in a format of its own (a browser's HTTP cache, a shader, font or thumbnail cache:
// KnownStores), once a few of its files confirm its writer: the files named and placed as its
// entries are its writer's and are not read (where names do not tell, only those formed as its
// entries); every other file there, a folder whose name begins with a dot, and a file the settings
// name are judged as anywhere else. While evidence could not be gathered (PreselectionEvidence::unheard),
// every item is caution, with a note that says so.
namespace UserDataJudge {

// The files of a listed folder that wait to be read together, the listing thread's own, and one
// batch of them (UserDataJudge.cpp).
struct WaitingFiles;
struct WaitingBatch;

// What decided a verdict, for the note that names it.
struct Finding {
    enum class Kind {
        name,          // the name of the file or folder
        typedLines,    // lines typed at a prompt, `sample` one of them
        conversation,  // lines of a conversation, `sample` one of them
        document,      // a document by its first bytes, `sample` its type where it names one
        database,      // an SQLite database by its first bytes
        settings,      // the user's settings name it as a history
        keptBy,        // a known program keeps the user's record there, `program` names it
        rebuiltBy,     // a known program rebuilds it, `program` names it
        unreadable,    // it could not be read
        settingsFolder, // the user's settings name its folder for an editor's undo, swap or backup files
        format,        // a record by its own format (RecordFormats), `sample` what it is
        unvouchedText, // text no installed writer vouches for
        unvouchedData, // data that is no text, which no installed writer vouches for
    };
    Kind kind = Kind::name;
    std::string path; // from the folder that holds the item: "bash/hist"
    std::string sample;
    QString program;
};

// Told of each file's beginning a judgement read, for a caller that asks more of the same bytes:
// the folder as the walk names it, the file's name and lstat as the walk found them, and its head,
// valid during the call. Called from the walk's threads, several at once.
using HeadWitness = std::function<void(std::string_view folder, std::string_view name, const struct stat& st,
                                       const FileHead::Head& head)>;

// Which text an item may hold and still start ticked.
enum class TextRule {
    // Only text an installed writer vouches for, by its own format (a store's entries, WriterRules):
    // any other text file may be the user's, whatever it says or however it is shaped. What App
    // Caches, an application's leftovers and the orphaned folders offer.
    writerVouches,
    // Text in which the contents show no sign: a log App Logs judges by its own rule, whose writer
    // its launchers tell.
    contentsTell,
};

// The judgement of one item, made while a size walk lists what it holds.
class Judgement final : public ListingWatch {
public:
    // Judges the item's own name; `type` is the S_IFMT bits of its lstat. `evidence` outlives it.
    // `folderWithoutLinks`: the path of the folder that holds the item with its links resolved, where
    // the caller knows it (empty where not): an item that is no link is that folder's entry, and its
    // own path is then not resolved again to meet the evidence's places.
    Judgement(const FileURL& item, mode_t type, const PreselectionEvidence& evidence,
              std::string_view folderWithoutLinks = {}, TextRule textRule = TextRule::writerVouches);

    void saw(std::string_view folder, int folderFd, std::string_view name, mode_t type, const struct stat* st) override;
    void listed(std::string_view folder, int folderFd) override;
    // The walk could not read all of the item.
    void sawUnreadable();
    // Reads the item itself, a regular file of that lstat.
    void readItself(const struct stat& st);
    // Tells `witness` (which outlives the judgement) of every head read from now on.
    void showHeads(const HeadWitness& witness) { witness_ = &witness; }
    // The walk's helpers read the batches of a large folder's files while it is listed.
    void helpedBy(Helpers* helpers) override { helpers_.store(helpers, std::memory_order_relaxed); }

    // Once the walk is over: what the item holds beyond what its program makes again (caution),
    // or, for an item that holds a place a known writer rebuilds or a store it vouches for, the
    // note that says so (safe).
    struct Verdict {
        std::optional<QString> note;
        std::optional<QString> rebuiltNote;
    };
    [[nodiscard]] Verdict verdict();

private:
    // A file judged at once (the item itself), and one of a listed folder, read with the others of
    // its folder once the folder is listed.
    void judgeFile(std::string_view folder, int folderFd, std::string_view name, const struct stat& st);
    void awaitRead(std::string_view folder, int folderFd, std::string_view name, const struct stat& st);
    // A full batch of the listed folder's files goes to the walk's helpers, unless there are none or
    // enough of its batches wait for them already (false: the lister reads it itself).
    [[nodiscard]] bool handOver(WaitingFiles& waiting, int folderFd);
    // Reads and judges the batch's files, of the open folder `folderFd`; empties it.
    void readWaiting(WaitingBatch& batch, int folderFd);
    // What decides a file without reading it (empty, named by the settings, a known writer's, an
    // entry of a vouched store of the listed folder `folderFd`, -1 for the item itself); true when
    // that decided it.
    [[nodiscard]] bool judgedUnread(std::string_view folder, int folderFd, std::string_view name, const struct stat& st);
    // What the file's head (read or not) says.
    // `folderFd` is the open folder that holds it, -1 where none is open.
    void judgeHead(std::string_view folder, int folderFd, std::string_view name, std::int64_t size, bool read,
                   const FileHead::Head& head);
    void add(unsigned held, Finding finding);
    // A file no writer vouches for lies there: `held` is unvouchedText or unvouchedData.
    void addUnvouched(unsigned held, std::string_view folder, std::string_view name);
    // A file that can hold someone's work lies in `folder`: the folders above it whose names warned
    // of what `counted` holds count now.
    void confirmFolders(std::string_view folder, unsigned counted);
    [[nodiscard]] std::string shownPath(std::string_view folder, std::string_view name) const;
    [[nodiscard]] std::string evidencePath(std::string_view folder, std::string_view name) const;
    // The writer whose place holds the path, the innermost where places nest; null for none.
    [[nodiscard]] const PreselectionEvidence::Writer* writerOf(const std::string& path) const;
    // The place a writer makes again, as the note names it from the item down.
    [[nodiscard]] std::string shownPlace(const PreselectionEvidence::Writer& writer) const;
    // The writer of the catalogue whose rules hold for the file (WriterRules), and its place where
    // the file lies in one of that writer's places.
    struct FileWriter {
        WriterRules::Found found;
        const PreselectionEvidence::Writer* place = nullptr;
    };
    [[nodiscard]] FileWriter writerOfFile(std::string_view folder, int folderFd, std::string_view name, std::int64_t size,
                                          const FileHead::Head& head, const FileHead::Finding& found) const;
    // Notes that the file's writer makes it again.
    void noteMadeBy(const FileWriter& writer, std::string_view folder, std::string_view name);
    // What a file's own format says, of what it holds (`found`): a record (RecordFormats, or a
    // writer's record by the catalogue's rules) adds its sign, a writer's format vouches where the
    // writer is installed (`writer`). True where the format decided the file.
    [[nodiscard]] bool judgedByFormat(std::string_view folder, std::string_view name, const FileHead::Finding& found,
                                      const FileWriter& writer);
    // A known writer's store (KnownStores), sampled once its root was first met.
    struct Store {
        Store(std::string rootPath, KnownStores::Layout storeLayout, KnownStores::Sampled storeSample)
            : root(std::move(rootPath)), layout(storeLayout), sampled(std::move(storeSample))
        {
        }
        const std::string root; // as the walk lists it
        const KnownStores::Layout layout;
        const KnownStores::Sampled sampled;
        mutable std::atomic<bool> noted{false}; // its note's candidate is taken
    };
    // What the files of a listed folder share, found once for the folder: its path without links,
    // the writer's place that holds it and those that are its files, the folder the settings name
    // as an editor's it is, and the rules that may tell its files by their path (WriterRules).
    struct FolderFacts {
        std::uint64_t judgement = 0; // whose; 0 for none
        std::string folder;          // as the walk names it
        // Bumped whenever the thread finds them for another folder: what else is kept for the
        // folder's files is kept for this count, not looked up by the folder's path again.
        std::uint64_t generation = 0;
        std::string resolved;
        const PreselectionEvidence::Writer* place = nullptr;
        std::vector<const PreselectionEvidence::Writer*> filePlaces;
        const PreselectionEvidence::RecordFolder* recordFolder = nullptr;
        WriterRules::Placed placed; // the folder's path below its place, viewing `resolved`
        std::vector<WriterRules::FolderRule> storeRules;
    };
    // The calling thread's own, for the folder it lists.
    [[nodiscard]] const FolderFacts& folderFacts(std::string_view folder) const;
    // Whether the file `name` of the listed folder is an entry of a store its writer vouches for:
    // named and placed as one, and, where names do not tell (a file the store let go, or any file
    // of a store whose sample found one not formed as its entry), formed as one.
    [[nodiscard]] bool isStoreEntry(std::string_view folder, int folderFd, std::string_view name, const FolderFacts& facts);
    // Whether a store of the writer (the catalogue's entry `writer`, which keeps it as the tool's
    // own: pre-commit's) may hold the file: its writer is installed, and no other writer's place
    // holds the file.
    [[nodiscard]] bool isOwnStoreHere(std::size_t writer, std::string_view folder, std::string_view name) const;
    [[nodiscard]] const Store& storeOf(std::string_view folder, int folderFd, const KnownStores::Placement& placement);
    // The first folder the settings name as an editor's that the folder (without links) is.
    [[nodiscard]] const PreselectionEvidence::RecordFolder* recordFolderOf(std::string_view folder) const;
    // Whether the file `name` of the listed folder is one an installed writer's rule tells by its
    // path alone, in a store of that rule confirmed from its sample (ruleStoreVouched): its writer's
    // without being read. Not where its name warns of someone's work outside its writer's place,
    // below a folder whose name begins with a dot, or where its owner's bits refuse reading it.
    // `place`: the writer's place that holds it, where the evidence names places (the folder's,
    // or the file itself).
    [[nodiscard]] bool isRuleStoreFile(std::string_view folder, int folderFd, std::string_view name, const struct stat& st,
                                       const PreselectionEvidence::Writer* place, const FolderFacts& facts);
    // The store of a rule that tells its files by their path alone, at a root, sampled once first met.
    struct RuleStore {
        explicit RuleStore(bool confirmed) : vouched(confirmed) {}
        // A few of its files (RuleStoreSample), read and judged as any file, are each its writer's.
        const bool vouched;
        std::atomic<bool> noted{false}; // its note's candidate is taken
    };
    // The store of that rule whose root is the file's path up to the store's root.
    [[nodiscard]] RuleStore* ruleStoreOf(const WriterRules::StoreFile& store, std::string_view path, int folderFd);
    // Where a file whose path without links is `placePath` lies, in the writer's place `place` (null
    // for none): `below` views placePath.
    [[nodiscard]] static WriterRules::Placed placedAt(const std::string& placePath, const PreselectionEvidence::Writer* place);
    // A place its writer makes again lies in the item: the first by path names it in the note.
    void noteRebuilt(std::string shown, QString program, const char* note);

    std::string root_;
    std::size_t nameStart_ = 0; // where the item's own name begins in root_
    std::string resolvedRoot_;  // root_ without links, to match the evidence's paths
    std::vector<const PreselectionEvidence::Writer*> writers_;      // those whose places meet the item
    std::vector<std::string_view> historyFiles_;                    // those at or below the item
    std::vector<const std::string*> historyPatterns_;               // those that may match in the item
    std::vector<const PreselectionEvidence::RecordFolder*> recordFolders_; // those whose files the item may hold
    TypedLines::Commands commands_;
    const InstalledWriters::Set installedWriters_;
    const TextRule textRule_;
    std::atomic<unsigned> held_{0};
    std::atomic<bool> anyFlagged_{false};
    std::mutex mutex_;
    std::array<std::optional<Finding>, 17> findings_; // the first finding of each kind held, by path
    struct FlaggedFolder {
        std::string path; // as the walk lists it
        unsigned held = 0;
        std::string shown;
        unsigned confirmed = 0; // what a file below it has already confirmed
    };
    std::vector<FlaggedFolder> flagged_;
    struct Rebuilt {
        std::string path;
        QString program;
        const char* note = nullptr;
    };
    std::optional<Rebuilt> rebuilt_;
    const std::uint64_t id_; // this judgement's own, among all the program's
    // Who reads: a file its mode refuses them is never taken unread.
    const uid_t user_;
    const std::vector<gid_t> groups_;
    std::mutex storesMutex_;
    // By layout and root: every folder may be a store's root (pre-commit's), so an item of many
    // folders meets as many stores, each looked up again by the files of its folder.
    std::map<std::pair<KnownStores::Layout, std::string>, Store> stores_;
    // The stores of the rules that tell files by their path alone, by rule and root: confirmed or not.
    std::map<std::pair<const WriterCatalogue::Rule*, std::string>, RuleStore> ruleStores_;
    const HeadWitness* witness_ = nullptr;
    std::atomic<Helpers*> helpers_{nullptr};
};

// An item measured and judged in one walk.
struct Measured {
    ApfsSizeCalculator::Measurement measurement;
    std::optional<QString> note;        // caution: what it holds
    std::optional<QString> rebuiltNote; // safe: a known writer rebuilds it
};
// `witness`, when given, is told of every head the judgement reads. `folderWithoutLinks` as for
// Judgement: a caller that judges many items of one folder resolves that folder once.
[[nodiscard]] Measured measure(const FileURL& item, const ApfsSizeCalculator::CancelCheck& isCancelled = {},
                               const PreselectionEvidence& evidence = {}, const HeadWitness& witness = {},
                               std::string_view folderWithoutLinks = {}, TextRule textRule = TextRule::writerVouches);
// The path with every link resolved, as the evidence names places; none when it cannot be resolved
// (it is gone).
[[nodiscard]] std::optional<std::string> pathWithoutLinks(const std::string& path);

// The note of an item, judged anew (the clean asks again before it removes a cache offered as
// one); none for a plain cache or a missing item.
[[nodiscard]] std::optional<QString> note(const FileURL& item, const PreselectionEvidence& evidence = {},
                                         TextRule textRule = TextRule::writerVouches);
// What an offered item's note begins with, as App Caches shows it: the judgement's note, then
// the line that names the folders that could not be read; none for an item that may start ticked.
[[nodiscard]] std::optional<QString> offeredNote(const Measured& measured);
// Every note's first line, for the translation tables.
[[nodiscard]] QStringList notes();
// The forms of the line that names what decided a note, "%1" the path and "%2" what was found
// there, for the translation tables.
[[nodiscard]] QStringList findingForms();

} // namespace UserDataJudge
