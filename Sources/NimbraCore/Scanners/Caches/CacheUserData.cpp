#include "NimbraCore/Scanners/Caches/CacheUserData.h"

#include "NimbraCore/Infrastructure/Sizing/ParallelDirectorySizeWalker.h"
#include "NimbraCore/Platform/Files/DirectorySizeLister.h"
#include "NimbraCore/Platform/Files/OwnedDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <unordered_map>

namespace {

// What an entry may hold, by the priority of its note: the first one found names it.
enum HeldData : unsigned {
    heldRecoveryCopies = 1u << 0,
    heldDrafts = 1u << 1,
    heldDocuments = 1u << 2,
    heldEditHistory = 1u << 3,
    heldSessions = 1u << 4,
    heldLearntWords = 1u << 5,
    heldBackups = 1u << 6,
    heldReceivedFiles = 1u << 7,
    heldUnchecked = 1u << 8,
};

struct HeldNote {
    HeldData held;
    const char* text;
};

constexpr HeldNote heldNotes[] = {
    {heldRecoveryCopies,
     "Holds autosaved or recovery copies of unsaved work. Save what you need before removing."},
    {heldDrafts, "Holds drafts you have written. Review before removing."},
    {heldDocuments, "Holds documents or drawings, not only cached data. Review before removing."},
    {heldEditHistory, "Holds a local history of your edits, which cannot be rebuilt. Review before removing."},
    {heldSessions, "Holds your saved sessions. Review before removing."},
    {heldLearntWords, "Holds the words a program has learnt from you, which cannot be rebuilt. Review before removing."},
    {heldBackups, "Holds backup copies of your files. Review before removing."},
    {heldReceivedFiles, "Holds files received over Bluetooth. Move the ones you want to keep before removing."},
    {heldUnchecked, "This folder holds too many files to check each one. Review before removing."},
};

bool isOneOf(std::string_view word, std::initializer_list<std::string_view> words)
{
    return std::find(words.begin(), words.end(), word) != words.end();
}

// A name cut into lower-case words at every character that is no ASCII letter or digit and where a
// lower-case letter meets an upper-case one ("LocalHistory", "automatic-save-x"); letters and digits
// stay together ("draft7"). Bytes beyond ASCII belong to words and never match the ASCII words below.
// Called for every entry a cache holds: it allocates nothing and fills only what it uses.
class NameWords {
public:
    explicit NameWords(std::string_view name)
    {
        const std::size_t length = std::min(name.size(), lower_.size());
        bool inWord = false;
        std::size_t start = 0;
        for (std::size_t i = 0; i < length; ++i) {
            const auto c = static_cast<unsigned char>(name[i]);
            const bool upper = c >= 'A' && c <= 'Z';
            const bool wordByte = upper || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c >= 0x80;
            lower_[i] = upper ? char(c - 'A' + 'a') : char(c);
            const bool camelBreak = inWord && upper && name[i - 1] >= 'a' && name[i - 1] <= 'z';
            if (inWord && (!wordByte || camelBreak)) {
                add(start, i);
                inWord = false;
            }
            if (wordByte && !inWord) {
                start = i;
                inWord = true;
            }
        }
        if (inWord)
            add(start, length);
    }

    [[nodiscard]] int count() const { return count_; }
    [[nodiscard]] std::string_view operator[](int i) const
    {
        return i < count_ ? std::string_view(lower_.data() + starts_[std::size_t(i)], lengths_[std::size_t(i)])
                          : std::string_view();
    }

private:
    void add(std::size_t from, std::size_t to)
    {
        if (count_ < int(starts_.size())) {
            starts_[std::size_t(count_)] = std::uint8_t(from);
            lengths_[std::size_t(count_++)] = std::uint8_t(to - from);
        }
    }

    std::array<char, 255> lower_; // only the name's own bytes are written and read
    std::array<std::uint8_t, 12> starts_;
    std::array<std::uint8_t, 12> lengths_;
    int count_ = 0;
};

// The words that say what a name holds, alone or (`second`) followed by one of those words.
struct WordRule {
    unsigned held = 0;
    std::vector<std::string_view> second;
};

const std::unordered_multimap<std::string_view, WordRule>& wordRules()
{
    static const std::unordered_multimap<std::string_view, WordRule> rules = [] {
        std::unordered_multimap<std::string_view, WordRule> table;
        const auto alone = [&table](unsigned held, std::initializer_list<std::string_view> words) {
            for (std::string_view word : words)
                table.emplace(word, WordRule{held, {}});
        };
        const auto followed = [&table](unsigned held, std::initializer_list<std::string_view> firsts,
                                       std::vector<std::string_view> seconds) {
            for (std::string_view word : firsts)
                table.emplace(word, WordRule{held, seconds});
        };
        alone(heldRecoveryCopies, {"autosave", "autosaves", "autosaved", "autosaving", "autorecover", "autorecovery",
                                   "recovery", "unsaved", "crashrecovery"});
        followed(heldRecoveryCopies, {"auto", "automatic"}, {"save", "saves", "saved", "saving", "recover"});
        alone(heldDrafts, {"draft", "drafts"});
        alone(heldEditHistory, {"localhistory", "undo", "undodir", "undohist", "undotree"});
        followed(heldEditHistory, {"local", "edit", "edits"}, {"history"});
        alone(heldSessions, {"sessions", "sessionstore", "savedsession", "savedsessions"});
        followed(heldSessions, {"saved"}, {"session", "sessions"});
        alone(heldLearntWords, {"userdict", "userdic", "userdb", "userphrase", "userwords", "learned", "learnt"});
        followed(heldLearntWords, {"user"}, {"dict", "dictionary", "dic", "phrase", "phrases", "words", "lexicon"});
        alone(heldBackups, {"backup", "backups"});
        return table;
    }();
    return rules;
}

// What the words of a name say it holds.
unsigned heldByWords(const NameWords& words)
{
    const auto& rules = wordRules();
    unsigned held = 0;
    for (int i = 0; i < words.count(); ++i) {
        const std::string_view word = words[i];
        // Every rule's word is 4 to 13 letters long: hashed names and numbers are passed over at once.
        if (word.size() < 4 || word.size() > 13 || word[0] < 'a' || word[0] > 'z')
            continue;
        const auto [first, last] = rules.equal_range(word);
        for (auto rule = first; rule != last; ++rule) {
            const auto& second = rule->second.second;
            if (second.empty() || std::find(second.begin(), second.end(), words[i + 1]) != second.end())
                held |= rule->second.held;
        }
    }
    return held;
}

// What a file's extension says (lower case): program code (judged no further), a swap or backup
// copy, or a document a program's cache never holds as a cache: office and text documents, and the
// project files of painting, drawing, note, music and video programs.
enum ExtensionKind : unsigned { codeExtension = 1u << 16, svgExtension = 1u << 17 };

const std::unordered_map<std::string_view, unsigned>& extensionKinds()
{
    static const std::unordered_map<std::string_view, unsigned> kinds = [] {
        std::unordered_map<std::string_view, unsigned> table;
        for (std::string_view code : {"py", "pyc", "pyo", "pyi", "js", "mjs", "cjs", "jsx", "ts", "tsx", "map", "rb", "go",
                                      "rs", "c", "h", "cc", "cpp", "cxx", "hpp", "hh", "java", "class", "jar", "kt", "so",
                                      "o", "a", "lua", "luac", "pl", "pm", "php", "sh", "el", "elc", "vim", "css", "html",
                                      "htm", "wasm"})
            table.emplace(code, codeExtension);
        for (std::string_view copy : {"swp", "swo", "swn", "kate-swp", "autosave"})
            table.emplace(copy, heldRecoveryCopies);
        for (std::string_view copy : {"bak", "backup"})
            table.emplace(copy, heldBackups);
        for (std::string_view document :
             {"odt", "ods", "odp", "odg", "odf", "odb", "fodt", "fods", "fodp", "fodg", "ott", "ots", "otp", "otg", "doc",
              "docx", "docm", "dotx", "xls", "xlsx", "xlsm", "ppt", "pptx", "pptm", "rtf", "abw", "zabw", "gnumeric", "kwd",
              "wpd", "lyx", "ora", "kra", "krz", "xcf", "psd", "psb", "pdn", "xopp", "xoj", "rnote", "sla", "slaz", "dia",
              "drawio", "blend", "kdenlive", "osp", "sifz", "mscz", "aup3", "mmpz", "rpp", "ggb", "vym"})
            table.emplace(document, heldDocuments);
        table.emplace("svg", svgExtension);
        return table;
    }();
    return kinds;
}

// The text after the last "." of a name, lower-cased, when that "." is not its first character.
std::string_view lowerExtension(std::string_view name, std::array<char, 32>& buffer)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || name.size() - dot - 1 > buffer.size())
        return {};
    const std::string_view extension = name.substr(dot + 1);
    for (std::size_t i = 0; i < extension.size(); ++i) {
        const char c = extension[i];
        buffer[i] = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    }
    return {buffer.data(), extension.size()};
}

// What a file says by its name alone; `readToDecide` when its beginning must tell.
unsigned heldByFileName(std::string_view name, bool& readToDecide)
{
    std::array<char, 32> buffer;
    const std::string_view extension = lowerExtension(name, buffer);
    unsigned kind = 0;
    if (!extension.empty()) {
        const auto known = extensionKinds().find(extension);
        kind = known == extensionKinds().end() ? 0 : known->second;
    }
    if ((kind & codeExtension) != 0)
        return 0;
    readToDecide = (kind & svgExtension) != 0;
    unsigned held = kind & ~svgExtension;
    if (name.size() > 2 && name.front() == '#' && name.back() == '#')
        held |= heldRecoveryCopies;
    if (name.size() > 1 && name.back() == '~')
        held |= heldBackups;
    const std::string_view stem = extension.empty() ? name : name.substr(0, name.size() - extension.size() - 1);
    const NameWords words(stem);
    held |= heldByWords(words);
    // A user dictionary: user_bigram.db, user-1.0.db.
    if (words[0] == "user" && isOneOf(extension, {"db", "bin", "dat", "dic", "dict", "sqlite", "sqlite3"}))
        held |= heldLearntWords;
    return held;
}

// Folders a cache downloads whole with everything in them: installed packages and repositories.
bool isShippedTreeName(std::string_view name)
{
    return isOneOf(name, {"node_modules", "site-packages", "dist-packages", ".git", ".hg", ".svn", "__pycache__"});
}

// An SVG that a drawing editor wrote, as its first 4 KiB say (an icon a program fetched says nothing
// of the kind). A link or anything but a regular file is no drawing.
bool isEditorDrawing(const std::string& path)
{
    const OwnedDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    std::array<char, 4096> head{};
    const ssize_t length = ::pread(fd.get(), head.data(), head.size(), 0);
    if (length <= 0)
        return false;
    const std::string_view text(head.data(), std::size_t(length));
    return text.find("inkscape") != std::string_view::npos || text.find("sodipodi") != std::string_view::npos;
}

std::string childOf(std::string_view folder, std::string_view name)
{
    std::string path(folder);
    if (path.empty() || path.back() != '/')
        path.push_back('/');
    path.append(name);
    return path;
}

} // namespace

CacheUserData::Judgement::Judgement(const FileURL& entry, mode_t type) : root_(entry.native())
{
    const std::string_view path(root_);
    const std::size_t slash = path.rfind('/');
    judge(slash == std::string_view::npos ? std::string_view() : path.substr(0, slash),
          slash == std::string_view::npos ? path : path.substr(slash + 1), type, true);
}

bool CacheUserData::Judgement::watches(std::string_view folder) const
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

void CacheUserData::Judgement::saw(std::string_view folder, std::string_view name, mode_t type)
{
    judge(folder, name, type, false);
}

void CacheUserData::Judgement::judge(std::string_view folder, std::string_view name, mode_t type, bool topLevel)
{
    unsigned held = 0;
    bool readToDecide = false;
    if (type == S_IFDIR)
        held = isShippedTreeName(name) ? 0 : heldByWords(NameWords(name));
    else if (type == S_IFREG)
        held = heldByFileName(name, readToDecide);
    // obexd, the Bluetooth file-transfer service, keeps what it receives in its own folder.
    if (topLevel && type == S_IFDIR && name == "obexd")
        held |= heldReceivedFiles;
    if (held != 0)
        held_.fetch_or(held, std::memory_order_relaxed);
    if (!readToDecide)
        return;
    std::lock_guard lock(mutex_);
    if (toRead_.size() < std::size_t(maximumReadFiles))
        toRead_.push_back(childOf(folder, name));
    else
        held_.fetch_or(heldUnchecked, std::memory_order_relaxed);
}

std::optional<QString> CacheUserData::Judgement::note()
{
    unsigned held = held_.load(std::memory_order_relaxed);
    // The drawings can only name the note while nothing of a higher priority has.
    if ((held & (heldRecoveryCopies | heldDrafts | heldDocuments)) == 0) {
        std::lock_guard lock(mutex_);
        if (std::any_of(toRead_.begin(), toRead_.end(), isEditorDrawing))
            held |= heldDocuments;
    }
    for (const HeldNote& row : heldNotes) {
        if ((held & row.held) != 0)
            return QString::fromLatin1(row.text);
    }
    return std::nullopt;
}

CacheUserData::Measured CacheUserData::measure(const FileURL& entry, const ApfsSizeCalculator::CancelCheck& isCancelled)
{
    struct stat st {};
    if (entry.isEmpty() || !DirectorySizeLister::statPath(entry.native(), false, st))
        return {};
    Judgement judgement(entry, st.st_mode & S_IFMT);
    Measured measured;
    if (S_ISDIR(st.st_mode))
        measured.measurement = ParallelDirectorySizeWalker::measureWatched(entry, std::uint64_t(st.st_dev), judgement,
                                                                           isCancelled);
    else
        measured.measurement = {ApfsSizeCalculator::allocatedBytes(st), ApfsSizeCalculator::footprintOf(st), {}};
    measured.note = judgement.note();
    return measured;
}

std::optional<QString> CacheUserData::note(const FileURL& entry)
{
    return measure(entry).note;
}

QStringList CacheUserData::notes()
{
    QStringList all;
    for (const HeldNote& row : heldNotes)
        all.append(QString::fromLatin1(row.text));
    return all;
}
