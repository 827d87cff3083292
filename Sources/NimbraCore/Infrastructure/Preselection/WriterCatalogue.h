#pragma once

#include "NimbraCore/Infrastructure/Preselection/BytePattern.h"
#include "NimbraCore/Infrastructure/Preselection/EndPatternSet.h"
#include "NimbraCore/Infrastructure/Preselection/FileContent.h"
#include "NimbraCore/Infrastructure/Preselection/KnownStores.h"

#include <QByteArray>
#include <QStringList>

#include <array>
#include <atomic>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The writers Korvane knows: for each program, where it writes, which of its files it makes again
// (known by their place and their own format) and which are the user's records. Kept as data
// (WriterCatalogue.json, compiled into the engine; README.md's "The writer catalogue" says every
// field) and read once per process, on first use, from any thread. Adding a writer is adding an
// entry and a sample of its files: no code. A malformed entry is an error that names it (errors()),
// left out of the catalogue, and the catalogue's own test fails on it. Immutable once read.
namespace WriterCatalogue {

// The base folder a place lies in; of a settings file also the system's: `system` the root
// ("etc/pip.conf"), `systemConfig` each folder of $XDG_CONFIG_DIRS ("/etc/xdg" where it is not
// set), for the files a program reads for every user.
enum class Base : unsigned char { cache, config, data, state, home, system, systemConfig };

// What a place holds.
enum class Holds : unsigned char {
    files,   // files judged by the entry's rules
    index,   // an index its installed writer rebuilds from the user's own files: every file, unread
    records, // the user's records: every file, whether or not the writer is installed
};

struct Place {
    Base base = Base::cache;
    std::string path;                 // below the base folder, without a leading "/"
    // The variables whose value, a path, is the place itself ("GOCACHE"), or a folder the place
    // lies below ("ZSH/cache": the folder "cache" of $ZSH).
    std::vector<std::string> movedBy;
    Holds holds = Holds::files;
    // The keys of the writer's settings files whose value, a path, is the place itself
    // ("cache_dir" of ccache.conf, "watch-later-dir" of mpv.conf), or a folder the place lies below
    // ("AllCops.CacheRootDirectory/rubocop_cache").
    std::vector<std::string> setIn;
};

// How a settings file is written: a small fixed set, each read by a bounded reader of our own
// (WriterSettingsSyntax). A key of a nested syntax is its path of names joined by "."
// ("global.cache-dir" of an INI file's [global] section, "install.cache.dir" of a TOML table).
enum class Syntax : unsigned char {
    // A "key = value" a line ("key=value", "--key=value", and an option's "--key value"), "#"
    // beginning a comment line, "[name]" a section's head (every section counts); a value may be
    // quoted.
    keyValue,
    // "[section]" heads and "key = value" or "key: value" lines, "#" and ";" comments; the key is
    // "section.key", lowercase; a value is taken as written (quotes are its own).
    ini,
    // Tables ("[a.b]"), dotted and quoted keys, basic and literal strings.
    toml,
    // Block mappings of plain or quoted scalars; sequences, flows and block scalars are skipped.
    yaml,
    // Objects' keys down to their string values.
    json,
    // "key value" or "key: value" a line, and options' "--key value" (Yarn 1's .yarnrc); a value
    // bare or double-quoted; a file with a line of any other form gives nothing.
    spaced,
    // Elements down to their text ("settings.localRepository"); a malformed document, or one with
    // a DTD, gives nothing.
    xml,
};

// What a settings file's values may hold that its program puts in, as it does: "~/" the home,
// "~~/" the file's own folder, "$NAME" and "${NAME}" a variable (or "${NAME}" only), Maven's
// "${user.home}" and "${env.NAME}", and a relative path taken from the file's own folder. A value
// with anything else that is not an absolute path moves nothing.
struct Expands {
    bool home = false;
    bool fileFolder = false;
    bool variables = false;
    bool bracedVariablesOnly = false;
    bool relative = false;
    bool javaProperties = false; // "${user.home}" the home, "${env.NAME}" a variable
    friend bool operator==(const Expands&, const Expands&) = default;
};

// A settings file of the writer whose keys may move its places (Place::setIn): where it lies, as a
// place does (movedBy: the variables whose value is the file itself, or "CCACHE_DIR/ccache.conf").
struct SettingsFile {
    Base base = Base::config;
    std::string path;
    std::vector<std::string> movedBy;
    Syntax syntax = Syntax::keyValue;
    Expands expands;
};

// Which files a rule says are its writer's, and the format they show: every predicate given holds.
struct Rule {
    std::string source;     // the path's pattern as written
    bool anywhere = false;  // matched at the end of the file's path wherever it lies; else below a place
    BytePattern path;       // anchored whole (below a place) or at the end (anywhere)
    std::vector<std::string> lastNames; // the file's names where the pattern names them plainly: rules are found by them
    std::string magic;      // bytes at magicAt
    std::size_t magicAt = 0;
    std::string begins;     // the text's start, "{group}" standing for a named group of the path
    std::string beginsLead; // begins up to its first group: checked before the path
    BytePattern head;       // matched at the text's start
    BytePattern lines;      // matched by each whole line of the head
    std::vector<std::string> jsonKeys;
    std::vector<std::string> sqliteTables;
    std::optional<std::int64_t> size;
    std::optional<std::int64_t> minSize;
    std::string beside;     // a path from the file's folder that is a regular file, with groups
    std::vector<std::string> groups; // the path's groups that begins and beside name
    std::vector<int> groupNumbers;   // their numbers in the path's pattern
    std::string beginsTail;          // begins after its last group: looked for before the path
    bool anyText = false;
    bool anyContent = false;
    // The files the rule tells by their path are a store of its writer's, confirmed from a sample
    // read and found in the rule's format (a folder the writer fills with its own files, such as
    // fish's generated completions); the others are then its writer's unread, as anyContent's are.
    bool sampled = false;
    // The compressed stream the file must be; the other predicates then hold of what it holds (a
    // gzip stream of a build's JSON profile). A rule without one never holds for a compressed file.
    FileContent::Packing packed = FileContent::Packing::none;
    // Of a rule that tells its files by their path (anyContent, sampled): the folders its pattern
    // begins with plainly ("deno/npm" of "deno/npm/[^/]+/..."), below which its files are a store
    // confirmed from a sample (WriterRules::storeFileOf); empty where the pattern begins otherwise.
    std::string storeFolders;
    // The pattern ends with a name of any kind after its last "/" (".../.+" or ".../[^/]+", no
    // alternative beside it): whether it holds for a file of a folder is told once for the folder.
    bool anyLastName = false;
    // Of the same rules: a plain text every path the pattern holds for holds (EndPatternSet::
    // requiredText), by which a folder tells once which of its files' names may still be held;
    // empty where none is known.
    std::string pathText;

    // Whether the rule reads the file as text.
    [[nodiscard]] bool needsText() const;
};

struct Entry {
    std::string id;
    std::string program; // as a note names it: "the compiler Go"
    bool anyCopy = false; // any copy of the program writes it: no installation to look for
    std::vector<std::string> debianPackages;
    std::vector<std::string> npmPackages;
    std::vector<std::string> commands;
    // Files whose presence shows the program where no package manager installed it (a framework
    // cloned into the home): "~/.oh-my-zsh/oh-my-zsh.sh" (below the home), "$ZSH/oh-my-zsh.sh"
    // (below a variable's value, as the environment or the startup files give it) or
    // "/usr/share/oh-my-zsh/oh-my-zsh.sh" (the system's).
    std::vector<std::string> files;
    std::vector<Place> places;
    std::vector<SettingsFile> settings; // read for the keys its places are setIn
    std::vector<Rule> makes;   // what it makes again
    std::vector<Rule> records; // the user's records it keeps
    std::optional<KnownStores::Layout> store;
};

// The words a program's name begins with, in each language the interface speaks.
struct Kind {
    std::string english;    // "the compiler "
    std::string vietnamese; // "trình biên dịch "
};

// A rule of an entry, as the catalogue finds it by a file's name.
struct RuleRef {
    std::size_t entry = 0;
    const Rule* rule = nullptr;
    bool record = false;
    // Its path is the pattern of the catalogue's anyPaths at anyPathIndex: a file whose path is not
    // a candidate for it there is not one.
    bool inAnyPath = false;
    std::size_t anyPathIndex = 0;
};

class Catalogue {
public:
    // Reads a catalogue's JSON; what is malformed is in errors(), its entry left out.
    [[nodiscard]] static Catalogue parse(const QByteArray& json);
    // The catalogue compiled into the engine, read on first use.
    [[nodiscard]] static const Catalogue& builtIn()
    {
        // Asked for each file a walk judges: once read, a load, not a call.
        if (const Catalogue* read = builtIn_.load(std::memory_order_acquire))
            return *read;
        return readBuiltIn();
    }

    Catalogue(Catalogue&&) noexcept = default;
    Catalogue& operator=(Catalogue&&) noexcept = default;

    [[nodiscard]] const std::vector<Entry>& entries() const { return entries_; }
    [[nodiscard]] const std::vector<Kind>& kinds() const { return kinds_; }
    // Each names the entry and the field at fault.
    [[nodiscard]] const QStringList& errors() const { return errors_; }
    [[nodiscard]] std::optional<std::size_t> indexOf(std::string_view id) const;
    // The entry of the store known in code; none where no entry names it.
    [[nodiscard]] std::optional<std::size_t> storeIndex(KnownStores::Layout layout) const { return stores_[std::size_t(layout)]; }
    // The rules that may hold for a file of that name: those of its name, then those of a pattern.
    [[nodiscard]] const std::vector<RuleRef>& rulesNamed(std::string_view name) const;
    [[nodiscard]] const std::vector<RuleRef>& patternRules() const { return patternRules_; }
    // The same rules parted by where they may hold: those below a place, by the entry whose place
    // it is (none may hold for a file outside that entry's place); those that hold anywhere and
    // take any name; those that hold anywhere and whose path is anyPaths' pattern of that index.
    // A file is asked only the rules of its place and those its path may match anywhere.
    [[nodiscard]] const std::vector<RuleRef>& patternRulesIn(std::size_t entry) const;
    [[nodiscard]] const std::vector<RuleRef>& anyNameRules() const { return anyNameRules_; }
    [[nodiscard]] const std::vector<RuleRef>& anyPathRules() const { return anyPathRules_; }
    // Whether a rule of anyPathRules may hold for a file in that entry's place (one of the entry
    // itself, a record, or one any copy of its program writes); none may for the others.
    [[nodiscard]] bool anyPathMayHoldIn(std::size_t entry) const { return entry < anyPathsIn_.size() && anyPathsIn_[entry]; }
    // The rules that tell a file by its path (anyContent, sampled), of what writers make again and
    // of their records, by the catalogue's order.
    [[nodiscard]] const std::vector<RuleRef>& pathOnlyRules() const { return pathOnlyRules_; }
    // The paths of every rule of a pattern that holds anywhere and tells a file by its path: one
    // pass over a file's path tells which of them may hold for it, and most files none.
    [[nodiscard]] const EndPatternSet& anyPaths() const { return anyPaths_; }
    // Every program a note can name, for the translation tables.
    [[nodiscard]] QStringList programs() const;

private:
    Catalogue() = default;
    void index();
    [[nodiscard]] static const Catalogue& readBuiltIn();

    static inline std::atomic<const Catalogue*> builtIn_{nullptr};

    std::vector<Entry> entries_;
    std::vector<Kind> kinds_;
    QStringList errors_;
    // Looked up by a name as the walk lists it, without making a string of it.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
    };
    std::unordered_map<std::string, std::vector<RuleRef>, NameHash, std::equal_to<>> namedRules_;
    // The first bytes and lengths of those names: most files' names are told none without a lookup.
    std::bitset<256> namedFirstBytes_;
    std::bitset<256> namedLengths_;
    std::vector<RuleRef> patternRules_;
    std::vector<std::vector<RuleRef>> placeRules_; // by entry
    std::vector<RuleRef> anyNameRules_;
    std::vector<RuleRef> anyPathRules_;           // by anyPathIndex
    std::vector<bool> anyPathsIn_;                // by entry: anyPathMayHoldIn
    EndPatternSet anyPaths_;
    std::vector<RuleRef> pathOnlyRules_;
    std::array<std::optional<std::size_t>, KnownStores::layoutCount> stores_{};
};

} // namespace WriterCatalogue
