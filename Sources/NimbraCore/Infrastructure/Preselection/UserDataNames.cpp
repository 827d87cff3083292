#include "NimbraCore/Infrastructure/Preselection/UserDataNames.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <unordered_map>
#include <vector>

// The helpers live inside the namespace, so that its names need no using-directive, which a unity
// build would carry into the files after this one.
namespace UserDataNames {
namespace {

bool isOneOf(std::string_view word, std::initializer_list<std::string_view> words)
{
    return std::find(words.begin(), words.end(), word) != words.end();
}

bool isDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A name cut into lower-case words at every character that is no ASCII letter or digit and where a
// lower-case letter meets an upper-case one ("LocalHistory", "automatic-save-x"); letters and digits
// stay together ("draft7"). Bytes beyond ASCII belong to words and never match the ASCII words below.
// Called for every entry an item holds: it allocates nothing and fills only what it uses.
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
        alone(recoveryCopies, {"autosave", "autosaves", "autosaved", "autosaving", "autorecover", "autorecovery",
                               "recovery", "unsaved", "crashrecovery", "untitled"});
        followed(recoveryCopies, {"auto", "automatic"}, {"save", "saves", "saved", "saving", "recover"});
        alone(drafts, {"draft", "drafts"});
        alone(editHistory, {"localhistory", "undo", "undodir", "undohist", "undotree"});
        followed(editHistory, {"local", "edit", "edits"}, {"history"});
        alone(commandHistory, {"histfile", "zhistory", "rhistory", "lesshst", "viminfo"});
        alone(historyWord, {"history"});
        alone(sessions, {"sessions", "sessionstore", "savedsession", "savedsessions"});
        followed(sessions, {"saved"}, {"session", "sessions"});
        alone(learntWords, {"userdict", "userdic", "userdb", "userphrase", "userwords", "learned", "learnt"});
        followed(learntWords, {"user"}, {"dict", "dictionary", "dic", "phrase", "phrases", "words", "lexicon"});
        alone(backups, {"backup", "backups"});
        return table;
    }();
    return rules;
}

// The words naming unsaved work that still count with a number after them (autosave1,
// untitled2). "draft" is not among them: "draft7" names a version of a published schema.
bool isNumberedRecoveryWord(std::string_view word)
{
    std::size_t letters = word.size();
    while (letters > 0 && isDecimalDigit(word[letters - 1]))
        --letters;
    return letters < word.size()
        && isOneOf(word.substr(0, letters), {"autosave", "autosaves", "autosaved", "recovery", "unsaved", "untitled",
                                              "autorecovery", "crashrecovery"});
}

// A word that says the clipboard is kept, whoever wrote the place: the clipboard itself
// ("clipboard-indicator@tudmotu.com", "clipboard_history.json"), or "clip" joined to a word of
// keeping it ("cliphist", "clipman", "clipmenu.6.user"). "clipnote", "clips" or "clipart" say no
// such thing.
bool saysClipboard(std::string_view word)
{
    if (word.find("clipboard") != std::string_view::npos)
        return true;
    return word.starts_with("clip")
        && isOneOf(word.substr(4), {"hist", "history", "man", "mgr", "manager", "menu", "keeper", "vault", "store"});
}

// A word with "clip" in it ("greenclip", "clipcatd"), which says the clipboard where the name
// also says history ("greenclip.history", "clipcatd-history").
bool joinsClip(std::string_view word)
{
    return word.find("clip") != std::string_view::npos;
}

// Whether the words of a name, and the extension where it is a word (`extension`), say a clipboard.
bool namesAClipboard(const NameWords& words, std::string_view extension)
{
    bool clip = false;
    bool history = extension == "history";
    for (int i = 0; i < words.count(); ++i) {
        const std::string_view word = words[i];
        if (saysClipboard(word))
            return true;
        clip = clip || joinsClip(word);
        history = history || word == "history" || word == "hist";
    }
    return clip && history;
}

// What the words of a name say it holds.
unsigned heldByWords(const NameWords& words)
{
    const auto& rules = wordRules();
    unsigned held = 0;
    for (int i = 0; i < words.count(); ++i) {
        const std::string_view word = words[i];
        // Every rule's word is 4 to 13 letters long, 16 with a number: hashed names and numbers are
        // passed over at once.
        if (word.size() < 4 || word.size() > 16 || word[0] < 'a' || word[0] > 'z')
            continue;
        if (isNumberedRecoveryWord(word))
            held |= recoveryCopies;
        const auto [first, last] = rules.equal_range(word);
        for (auto rule = first; rule != last; ++rule) {
            const auto& second = rule->second.second;
            if (second.empty() || std::find(second.begin(), second.end(), words[i + 1]) != second.end())
                held |= rule->second.held;
        }
    }
    return held;
}

// The words that name the user's unsaved work: they count in any file, program code included.
constexpr unsigned unsavedWork = recoveryCopies | drafts;

// What a file's extension says (lower case): program code or documentation (whose other words are
// not the user's), a swap or backup copy, a document a program's cache never holds as a cache
// (office and text documents, the project files of painting, drawing, note, music and video
// programs), an SVG or a database to read, or a shell's saved history.
enum ExtensionKind : unsigned {
    codeExtension = 1u << 16,
    svgExtension = 1u << 17,
    databaseExtension = 1u << 18,
    documentationExtension = 1u << 19,
};

const std::unordered_map<std::string_view, unsigned>& extensionKinds()
{
    static const std::unordered_map<std::string_view, unsigned> kinds = [] {
        std::unordered_map<std::string_view, unsigned> table;
        for (std::string_view code : {"py", "pyc", "pyo", "pyi", "js", "mjs", "cjs", "jsx", "ts", "tsx", "map", "rb", "go",
                                      "rs", "c", "h", "cc", "cpp", "cxx", "hpp", "hh", "java", "class", "jar", "kt", "so",
                                      "o", "a", "lua", "luac", "pl", "pm", "php", "sh", "el", "elc", "vim", "css", "html",
                                      "htm", "wasm"})
            table.emplace(code, codeExtension);
        for (std::string_view text : {"md", "markdown", "rst", "adoc", "asciidoc", "rdoc", "pod"})
            table.emplace(text, documentationExtension);
        for (std::string_view copy : {"swp", "swo", "swn", "swm", "swl", "swk", "kate-swp", "autosave"})
            table.emplace(copy, recoveryCopies);
        for (std::string_view copy : {"bak", "backup"})
            table.emplace(copy, backups);
        for (std::string_view document :
             {"odt", "ods", "odp", "odg", "odf", "odb", "fodt", "fods", "fodp", "fodg", "ott", "ots", "otp", "otg", "doc",
              "docx", "docm", "dotx", "xls", "xlsx", "xlsm", "ppt", "pptx", "pptm", "rtf", "abw", "zabw", "gnumeric", "kwd",
              "wpd", "lyx", "ora", "kra", "krz", "xcf", "psd", "psb", "pdn", "xopp", "xoj", "rnote", "sla", "slaz", "dia",
              "drawio", "blend", "kdenlive", "osp", "sifz", "mscz", "aup3", "mmpz", "rpp", "ggb", "vym"})
            table.emplace(document, documents);
        table.emplace("shada", commandHistory); // Neovim's history of commands, searches and marks
        table.emplace("svg", svgExtension);
        for (std::string_view database : {"db", "db3", "sqlite", "sqlite3", "sqlitedb"})
            table.emplace(database, databaseExtension);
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

} // namespace
} // namespace UserDataNames

unsigned UserDataNames::heldByFolderName(std::string_view name)
{
    if (isShippedTreeName(name))
        return 0;
    const NameWords words(name);
    // A folder called history holds anything; only a file of that name is one.
    const unsigned held = heldByWords(words) & ~unsigned(commandHistory | historyWord);
    return namesAClipboard(words, {}) ? held | keptRecord : held;
}

unsigned UserDataNames::heldByFileName(std::string_view name, FileNaming& naming)
{
    naming = {};
    std::array<char, 32> buffer;
    const std::string_view extension = lowerExtension(name, buffer);
    unsigned kind = 0;
    if (!extension.empty()) {
        const auto known = extensionKinds().find(extension);
        kind = known == extensionKinds().end() ? 0 : known->second;
    }
    const std::string_view stem = extension.empty() ? name : name.substr(0, name.size() - extension.size() - 1);
    const NameWords words(stem);
    unsigned held = heldByWords(words);
    naming.programCode = (kind & (codeExtension | documentationExtension)) != 0;
    // A drawing named after the clipboard is a theme's icon ("edit-clipboard.svg"), not its history.
    if ((kind & svgExtension) == 0 && namesAClipboard(words, extension))
        held |= keptRecord;
    if ((kind & codeExtension) != 0)
        return held & unsavedWork;
    if ((kind & documentationExtension) != 0)
        held &= ~unsigned(commandHistory | historyWord);
    held |= kind & ~(svgExtension | databaseExtension | documentationExtension);
    if (name.size() > 2 && name.front() == '#' && name.back() == '#')
        held |= recoveryCopies;
    if (name.size() > 1 && name.back() == '~')
        held |= backups;
    // A user dictionary: user_bigram.db, user-1.0.db.
    if (words[0] == "user" && isOneOf(extension, {"db", "bin", "dat", "dic", "dict", "sqlite", "sqlite3"}))
        held |= learntWords;
    naming.namedHistory = (held & historyWord) != 0;
    return held & ~unsigned(historyWord);
}

bool UserDataNames::isShippedTreeName(std::string_view name)
{
    return isOneOf(name, {"node_modules", "site-packages", "dist-packages", ".git", ".hg", ".svn"});
}
