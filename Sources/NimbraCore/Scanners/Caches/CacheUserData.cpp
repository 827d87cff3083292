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
            const bool lower = c >= 'a' && c <= 'z';
            const bool wordByte = upper || lower || (c >= '0' && c <= '9') || c >= 0x80;
            lower_[i] = upper ? char(c - 'A' + 'a') : char(c);
            const bool camelBreak = inWord && upper && i > 0 && name[i - 1] >= 'a' && name[i - 1] <= 'z';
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
    [[nodiscard]] std::string_view operator[](int i) const { return i < count_ ? words_[std::size_t(i)] : std::string_view(); }

private:
    void add(std::size_t from, std::size_t to)
    {
        if (count_ < int(words_.size()))
            words_[std::size_t(count_++)] = std::string_view(lower_.data() + from, to - from);
    }

    std::array<char, 256> lower_{};
    std::array<std::string_view, 12> words_{};
    int count_ = 0;
};

// What the words of a name say it holds.
unsigned heldByWords(const NameWords& words)
{
    unsigned held = 0;
    for (int i = 0; i < words.count(); ++i) {
        const std::string_view word = words[i];
        const std::string_view next = words[i + 1];
        if (isOneOf(word, {"autosave", "autosaves", "autosaved", "autosaving", "autorecover", "autorecovery", "recovery",
                           "unsaved", "crashrecovery"})
            || (isOneOf(word, {"auto", "automatic"}) && isOneOf(next, {"save", "saves", "saved", "saving", "recover"})))
            held |= heldRecoveryCopies;
        if (isOneOf(word, {"draft", "drafts"}))
            held |= heldDrafts;
        if (isOneOf(word, {"localhistory", "undo", "undodir", "undohist", "undotree"})
            || (isOneOf(word, {"local", "edit", "edits"}) && next == "history"))
            held |= heldEditHistory;
        if (isOneOf(word, {"sessions", "sessionstore", "savedsession", "savedsessions"})
            || (word == "saved" && isOneOf(next, {"session", "sessions"})))
            held |= heldSessions;
        if (isOneOf(word, {"userdict", "userdic", "userdb", "userphrase", "userwords", "learned", "learnt"})
            || (word == "user" && isOneOf(next, {"dict", "dictionary", "dic", "phrase", "phrases", "words", "lexicon"})))
            held |= heldLearntWords;
        if (isOneOf(word, {"backup", "backups"}))
            held |= heldBackups;
    }
    return held;
}

// Files of program code: their names are the program's, whatever they say.
bool isCodeExtension(std::string_view extension)
{
    return isOneOf(extension, {"py", "pyc", "pyo", "pyi", "js", "mjs", "cjs", "jsx", "ts", "tsx", "map", "rb", "go", "rs",
                               "c", "h", "cc", "cpp", "cxx", "hpp", "hh", "java", "class", "jar", "kt", "so", "o", "a",
                               "lua", "luac", "pl", "pm", "php", "sh", "el", "elc", "vim", "css", "html", "htm", "wasm"});
}

// Documents a program's cache never holds as a cache: office and text documents, and the project
// files of painting, drawing, note, music and video programs.
bool isDocumentExtension(std::string_view extension)
{
    return isOneOf(extension, {"odt", "ods", "odp", "odg", "odf", "odb", "fodt", "fods", "fodp", "fodg", "ott", "ots",
                               "otp", "otg", "doc", "docx", "docm", "dotx", "xls", "xlsx", "xlsm", "ppt", "pptx",
                               "pptm", "rtf", "abw", "zabw", "gnumeric", "kwd", "wpd", "lyx", "ora", "kra", "krz", "xcf",
                               "psd", "psb", "pdn", "xopp", "xoj", "rnote", "sla", "slaz", "dia", "drawio", "blend",
                               "kdenlive", "osp", "sifz", "mscz", "aup3", "mmpz", "rpp", "ggb", "vym"});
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
    std::array<char, 32> buffer{};
    const std::string_view extension = lowerExtension(name, buffer);
    if (isCodeExtension(extension))
        return 0;
    unsigned held = 0;
    if (name.size() > 2 && name.front() == '#' && name.back() == '#')
        held |= heldRecoveryCopies;
    if (name.size() > 1 && name.back() == '~')
        held |= heldBackups;
    if (isOneOf(extension, {"swp", "swo", "swn", "kate-swp", "autosave"}))
        held |= heldRecoveryCopies;
    if (isOneOf(extension, {"bak", "backup"}))
        held |= heldBackups;
    if (isDocumentExtension(extension))
        held |= heldDocuments;
    readToDecide = extension == "svg";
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
    if ((held & heldDocuments) == 0) {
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
