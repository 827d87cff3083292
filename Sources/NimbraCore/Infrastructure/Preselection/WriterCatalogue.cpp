/*
 * Turns the catalogue's JSON text into checked entries and the tables by which their rules are
 * looked up. Catalogue::parse reads the kinds, then each writer through entryOf, whose helpers
 * report what is wrong to one shared list by way of Faults and carry on. A writer that added a
 * fault to that list is left out, while the others stay. When the writers are read, index sorts
 * their rules by plain last name, by place or by path pattern, holding pointers into the entries.
 * So the entries must stay unchanged from then on, and the lookups at the end only read.
 */
#include "NimbraCore/Infrastructure/Preselection/WriterCatalogue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <utility>

// The catalogue's text, compiled in from WriterCatalogue.json (the build writes it into a source).
extern const char writerCatalogueJson[];
// The length goes with the array because readBuiltIn wraps the bytes by pointer and size and looks
// for no terminator.
extern const std::size_t writerCatalogueJsonSize;

namespace WriterCatalogue {
namespace {

// The array is as long as there are layouts. Too many names do not compile, but too few leave a
// slot whose name is a null pointer, which namedOf would compare with a string: a new layout needs
// its name here.
constexpr std::array<std::pair<const char*, KnownStores::Layout>, KnownStores::layoutCount> storeNames = {{
    {"gecko", KnownStores::Layout::gecko},
    {"chromium", KnownStores::Layout::chromium},
    {"webKit", KnownStores::Layout::webKit},
    {"qt", KnownStores::Layout::qt},
    {"mesa", KnownStores::Layout::mesa},
    {"fontconfig", KnownStores::Layout::fontconfig},
    {"thumbnails", KnownStores::Layout::thumbnails},
    {"preCommit", KnownStores::Layout::preCommit},
}};

// Places and settings files share these names through readLocation; placesOf then refuses the two
// system ones, which are for settings files.
constexpr std::array<std::pair<const char*, Base>, 7> baseNames = {{
    {"cache", Base::cache}, {"config", Base::config}, {"data", Base::data}, {"state", Base::state}, {"home", Base::home},
    {"system", Base::system}, {"systemConfig", Base::systemConfig},
}};

// The spellings settingsFilesOf accepts in a file's required "syntax".
constexpr std::array<std::pair<const char*, Syntax>, 7> syntaxNames = {{
    {"keyValue", Syntax::keyValue}, {"ini", Syntax::ini}, {"toml", Syntax::toml},
    {"yaml", Syntax::yaml},         {"json", Syntax::json}, {"spaced", Syntax::spaced}, {"xml", Syntax::xml},
}};

// "holds" may be left out of a place, which then keeps the value Place starts with; a name not
// listed here is a fault.
constexpr std::array<std::pair<const char*, Holds>, 3> holdsNames = {{
    {"files", Holds::files}, {"index", Holds::index}, {"records", Holds::records},
}};

// Where a fault lies, for the error that names it: "writer \"go\": makes[2]: head".
class Faults {
public:
    // Takes the list by reference and the position by value, so narrowing the position with at()
    // never changes the object it came from.
    Faults(QStringList& errors, QString where) : errors_(errors), where_(std::move(where)) {}
    // Gives a new Faults that writes to the same list with a longer position: "writer \"go\"" and
    // then at("makes[2]") report as "writer \"go\": makes[2]: ...".
    [[nodiscard]] Faults at(const QString& part) const { return {errors_, where_ + QStringLiteral(": ") + part}; }
    // Const although the list grows, since what changes is the list referred to. So helpers can
    // take a const Faults& and still report.
    void add(const QString& what) const { errors_.append(where_ + QStringLiteral(": ") + what); }
    // How many faults were found so far, here and everywhere else.
    [[nodiscard]] qsizetype count() const { return errors_.size(); }

private:
    // Refers to the errors of the catalogue being parsed, so a Faults must not be kept beyond that
    // parse.
    QStringList& errors_;
    QString where_;
};

// Every key of `object` must be one of `known`.
bool onlyKnownFields(const QJsonObject& object, std::initializer_list<const char*> known, const Faults& faults)
{
    // The loop goes on after the first unknown key, so one parse names all of them. The fault
    // added is what makes entryOf refuse the writer.
    bool fine = true;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = it.key();
        if (std::none_of(known.begin(), known.end(), [&](const char* name) { return key == QLatin1String(name); })) {
            faults.add(QStringLiteral("unknown field \"%1\"").arg(key));
            fine = false;
        }
    }
    return fine;
}

// An absent key is a fault only where it is required, but a value of the wrong type or an empty
// text is one even for an optional key. So a caller that gets a text knows it is not empty.
std::optional<std::string> stringOf(const QJsonObject& object, const char* key, const Faults& faults, bool required)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined()) {
        if (required)
            faults.add(QStringLiteral("missing \"%1\"").arg(QLatin1String(key)));
        return std::nullopt;
    }
    if (!value.isString() || value.toString().isEmpty()) {
        faults.add(QStringLiteral("\"%1\" must be a text that is not empty").arg(QLatin1String(key)));
        return std::nullopt;
    }
    // toStdString gives UTF-8, the form in which names and paths are compared from here on.
    return value.toString().toStdString();
}

// An absent key gives an empty list without a fault. One bad item drops the whole list and ends
// the reading, so a caller sees either all the texts or none.
std::vector<std::string> stringsOf(const QJsonObject& object, const char* key, const Faults& faults)
{
    std::vector<std::string> strings;
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined())
        return strings;
    if (!value.isArray()) {
        faults.add(QStringLiteral("\"%1\" must be a list of texts").arg(QLatin1String(key)));
        return strings;
    }
    for (const QJsonValue& item : value.toArray()) {
        if (!item.isString() || item.toString().isEmpty()) {
            faults.add(QStringLiteral("\"%1\" must be a list of texts that are not empty").arg(QLatin1String(key)));
            return {};
        }
        strings.push_back(item.toString().toStdString());
    }
    return strings;
}

// Absent means false. A value that is no boolean is reported and then read as false too, as toBool
// falls back to it.
bool boolOf(const QJsonObject& object, const char* key, const Faults& faults)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined())
        return false;
    if (!value.isBool())
        faults.add(QStringLiteral("\"%1\" must be true or false").arg(QLatin1String(key)));
    return value.toBool();
}

// Gives nothing for an absent key, so that callers can tell "not said" from 0.
std::optional<std::int64_t> numberOf(const QJsonObject& object, const char* key, const Faults& faults)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined())
        return std::nullopt;
    // JSON numbers are doubles, so wholeness is tested by a round trip: 2.5 becomes 2, which
    // differs from 2.5, and is refused, while 4096 comes back equal. The sign is tested before the
    // conversion, and what is no number reads as -1.
    const double number = value.toDouble(-1);
    if (!value.isDouble() || number < 0 || number != double(std::int64_t(number))) {
        faults.add(QStringLiteral("\"%1\" must be a whole number, 0 or more").arg(QLatin1String(key)));
        return std::nullopt;
    }
    return std::int64_t(number);
}

// Searches one of the name tables above in order, by exact spelling and case. An unknown name
// gives nothing, and the caller turns that into a fault with its own words.
template <typename Value, std::size_t count>
std::optional<Value> namedOf(const std::array<std::pair<const char*, Value>, count>& names, const std::string& name)
{
    for (const auto& [known, value] : names) {
        if (name == known)
            return value;
    }
    return std::nullopt;
}

// The compression of that name ("gzip"); none for a name of none.
FileContent::Packing packingNamed(std::string_view name)
{
    // The spellings come from FileContent::name, so they are kept in one place, but the list of
    // compressions is written out here: one that is missing from it is reported by ruleOf as
    // unknown.
    for (const FileContent::Packing packing : {FileContent::Packing::gzip, FileContent::Packing::xz, FileContent::Packing::bzip2,
                                               FileContent::Packing::zstd, FileContent::Packing::lz4}) {
        if (name == FileContent::name(packing))
            return packing;
    }
    return FileContent::Packing::none;
}

// ASCII letters, digits and "_", not beginning with a digit: "cache_2" passes, "2cache" and the
// empty name do not. It judges template groups as well as environment variables, so a change here
// touches both.
bool isVariableName(std::string_view name)
{
    return !name.empty() && !(name[0] >= '0' && name[0] <= '9') && std::all_of(name.begin(), name.end(), [](char c) {
        return c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
}

// A relative path of names, none of them "." or "..".
bool isPlainRelativePath(std::string_view path)
{
    // A slash at either end is refused first: the one in front would make the path absolute, the
    // one behind would leave an empty last name.
    if (path.empty() || path.front() == '/' || path.back() == '/')
        return false;
    std::size_t start = 0;
    // For "a/b" the first round reads "a" and sets start to 2; the second finds no slash, takes 3
    // as the end, reads "b" and sets start to 4, which ends the loop. "a//b" meets an empty name
    // in its second round and is refused.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view name = path.substr(start, end - start);
        if (name.empty() || name == "." || name == "..")
            return false;
        start = end + 1;
    }
    return true;
}

// Upper-case and lower-case digits are both taken. An empty text, an odd number of digits or any
// other character gives nothing, never the bytes read so far.
std::optional<std::string> bytesOfHex(std::string_view hex)
{
    if (hex.empty() || hex.size() % 2 != 0)
        return std::nullopt;
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int value = 0;
        for (const char c : hex.substr(i, 2)) {
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (digit < 0)
                return std::nullopt;
            // The first digit of a pair is the high half: "4a" gives 4, then 4 * 16 + 10 = 74. A
            // pair reaches at most 255, so it fits the one byte appended below.
            value = value * 16 + digit;
        }
        bytes.push_back(char(value));
    }
    return bytes;
}

// The names of the groups "{name}" a template uses; a "{" that opens no name is a plain "{".
std::vector<std::string> templateGroups(std::string_view text)
{
    // Names come in the order of the text and may repeat; ruleOf drops the repeats. The search
    // goes on one character after each "{", so in "{{x}" the first brace opens nothing ("{x" is no
    // name) and the second still gives "x".
    std::vector<std::string> groups;
    for (std::size_t open = text.find('{'); open != std::string_view::npos; open = text.find('{', open + 1)) {
        const std::size_t close = text.find('}', open);
        if (close != std::string_view::npos && isVariableName(text.substr(open + 1, close - open - 1)))
            groups.emplace_back(text.substr(open + 1, close - open - 1));
    }
    return groups;
}

// The text a template holds before its first group.
std::string templateLead(std::string_view text)
{
    // Uses the same test for a group as templateGroups, and the two must agree, or a group could
    // end up inside the plain lead. "id-{x}.json" gives "id-"; a text without a group is returned
    // whole.
    for (std::size_t open = text.find('{'); open != std::string_view::npos; open = text.find('{', open + 1)) {
        const std::size_t close = text.find('}', open);
        if (close != std::string_view::npos && isVariableName(text.substr(open + 1, close - open - 1)))
            return std::string(text.substr(0, open));
    }
    return std::string(text);
}

// The text a template holds after its last group; empty where it has none.
std::string templateTail(std::string_view text)
{
    // Each group found moves the tail on, so the last one decides: "a{x}b{y}c" gives "c". A text
    // without a group gives an empty tail, as templateLead has already returned all of it.
    std::size_t tail = std::string_view::npos;
    for (std::size_t open = text.find('{'); open != std::string_view::npos; open = text.find('{', open + 1)) {
        const std::size_t close = text.find('}', open);
        if (close != std::string_view::npos && isVariableName(text.substr(open + 1, close - open - 1)))
            tail = close + 1;
    }
    return tail == std::string_view::npos ? std::string() : std::string(text.substr(tail));
}

// Calls `visit` with the place of each character of the pattern that stands at its top level:
// outside every group and character class, and not escaped.
template <typename Visit>
void forEachTopLevel(std::string_view pattern, Visit visit)
{
    // Brackets, parentheses and escapes are never visited themselves. In "a\\|(b|c)|d", where the
    // backslash is a single one in the pattern, the visits are "a", the last "|" and "d".
    int depth = 0;
    bool inClass = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '\\') {
            // Steps over the escaped character as well, so that "\\(" opens no group and "\\[" no
            // class.
            ++i;
        } else if (inClass) {
            // Inside a class just "]" has a meaning here: a "(" or "|" in it must neither change
            // the depth nor count as an alternative.
            inClass = c != ']';
        } else if (c == '[') {
            inClass = true;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (depth == 0) {
            visit(i);
        }
    }
}

// The name a path's pattern ends with where it is plain (no group, class or repetition reaches it):
// "nvim/lsp\\.log" ends with "lsp.log"; empty where the last name is a pattern.
std::string plainLastName(std::string_view pattern)
{
    // Only a slash at the top level parts names. For "a/(b/c)" the tail is "(b/c)", whose
    // parenthesis then makes the result empty, as it should be for a name that lies in a group.
    std::size_t lastSlash = std::string_view::npos;
    forEachTopLevel(pattern, [&](std::size_t i) {
        if (pattern[i] == '/')
            lastSlash = i;
    });
    const std::string_view tail = pattern.substr(lastSlash == std::string_view::npos ? 0 : lastSlash + 1);
    std::string name;
    for (std::size_t i = 0; i < tail.size(); ++i) {
        const char c = tail[i];
        // These three stand for themselves when escaped. Any other escape, such as "\\d", may
        // stand for many characters, so it falls through to the empty result, as does an unescaped
        // ".", which matches any character.
        if (c == '\\' && i + 1 < tail.size() && (tail[i + 1] == '.' || tail[i + 1] == '-' || tail[i + 1] == '_')) {
            name.push_back(tail[++i]);
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-') {
            name.push_back(c);
        } else {
            return {};
        }
    }
    return name;
}

// The names a path's pattern ends with where each of its alternatives ends with a plain one
// ("trim\\.txt|testexpire\\.txt"); none where one ends with a pattern.
std::vector<std::string> plainLastNames(std::string_view pattern)
{
    // Collects the top-level bars first, so that a "|" in a group or class does not cut an
    // alternative in two.
    std::vector<std::size_t> bars;
    forEachTopLevel(pattern, [&](std::size_t i) {
        if (pattern[i] == '|')
            bars.push_back(i);
    });
    // The end of the pattern counts as a last bar, so the loop below also handles the final
    // alternative, and a pattern without bars as a single one.
    bars.push_back(pattern.size());
    std::vector<std::string> names;
    std::size_t start = 0;
    for (const std::size_t bar : bars) {
        std::string name = plainLastName(pattern.substr(start, bar - start));
        // All or nothing: index files a rule with last names under those names and in no pattern
        // list, so a single alternative missing from the names would never be found.
        if (name.empty())
            return {};
        names.push_back(std::move(name));
        start = bar + 1;
    }
    return names;
}

// The folders a path's pattern begins with plainly, each name free of any pattern's sign:
// "deno/npm" of "deno/npm/[^/]+/.+", "" of "(?<shard>[0-9a-f]{2})/..." or "README".
std::string plainLeadingFolders(std::string_view pattern)
{
    // Cuts at the first sign, then at the last slash before it, so a name that is only partly
    // plain is dropped: "go/mod-[0-9]+/x" is cut to "go/mod-" and gives "go". Without any sign the
    // last name still goes, being the file's own.
    const std::size_t sign = pattern.find_first_of("\\.[](){}?*+|^$");
    const std::string_view plain = pattern.substr(0, sign);
    const std::size_t slash = plain.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(plain.substr(0, slash));
}

// Whether a path's pattern ends with "/.+" or "/[^/]+" and holds no alternative at its top level: its
// last name may be any (one of "/[^/]+": no deeper).
bool endsWithAnyLastName(std::string_view pattern)
{
    if (!pattern.ends_with("/.+") && !pattern.ends_with("/[^/]+"))
        return false;
    // Where the ending's slash stands: "/.+" is 3 characters long and "/[^/]+" is 6. In "a/b/.+",
    // of 6 characters, that is place 3.
    const std::size_t slash = pattern.ends_with("/.+") ? pattern.size() - 3 : pattern.size() - 6;
    bool alternatives = false;
    bool slashStands = false; // the "/" is no escaped one and stands at the top level
    // An escaped slash, or one in a group, is not visited and leaves slashStands false. A "|"
    // inside a group does no harm: "(?:a|b)/.+" still ends with any name.
    forEachTopLevel(pattern, [&](std::size_t i) {
        alternatives = alternatives || pattern[i] == '|';
        slashStands = slashStands || i == slash;
    });
    return slashStands && !alternatives;
}

// An absent key gives an empty pattern, which needsText reads as "no such predicate". An
// expression that does not compile is reported under its key, and the fault keeps the rule's whole
// writer out of the catalogue.
BytePattern compiled(const QJsonObject& object, const char* key, BytePattern::Anchor anchor, const Faults& faults)
{
    const std::optional<std::string> source = stringOf(object, key, faults, false);
    if (!source)
        return {};
    std::string error;
    BytePattern pattern(*source, anchor, error);
    if (!error.empty())
        faults.at(QLatin1String(key)).add(QStringLiteral("not a regular expression: %1").arg(QString::fromStdString(error)));
    return pattern;
}

// The fields that say a file's format; anyContent, last, says it has none to tell.
constexpr const char* formatFields[] = {"magic", "begins", "head", "lines", "jsonKeys", "sqliteTables", "anyText", "anyContent"};

// The fields of an entry that say what it writes.
constexpr const char* sayingFields[] = {"places", "makes", "records", "store"};

// Whether the rule's path takes names that say nothing, as any name would.
bool takesAnyName(const Rule& rule)
{
    // Tries three made-up names of different shapes: lower case with "_", mixed case with "-" and
    // an extension, and digits alone. One match is enough, so "[0-9]+" counts as taking any name
    // because of the third, while "[a-z]+\\.log" matches none of them.
    for (const char* name : {"korvane_probe", "Korvane-Probe.txt", "42"}) {
        // A rule that holds anywhere is matched against the end of a full path, so its probe gets
        // a folder in front; a rule below a place sees the bare name.
        const std::string path = rule.anywhere ? std::string("/home/korvane/") + name : std::string(name);
        if (rule.path.matches(path))
            return true;
    }
    return false;
}

// Builds one rule and cross-checks its fields. `record` is true for the list "records" and loosens
// the demand for a format. Nothing is returned only for a value that is no object; after any other
// fault a partly filled rule comes back, which entryOf discards together with its writer.
std::optional<Rule> ruleOf(const QJsonValue& value, bool record, const Faults& faults)
{
    if (!value.isObject()) {
        faults.add(QStringLiteral("a rule must be an object"));
        return std::nullopt;
    }
    const QJsonObject object = value.toObject();
    // A field read below must also be listed here, or its use in the catalogue is a fault.
    onlyKnownFields(object,
                    {"about", "path", "anywhere", "magic", "magicAt", "begins", "head", "lines", "jsonKeys", "sqliteTables",
                     "size", "minSize", "beside", "anyText", "anyContent", "packed", "sampled"},
                    faults);
    Rule rule;
    rule.anywhere = boolOf(object, "anywhere", faults);
    if (const std::optional<std::string> path = stringOf(object, "path", faults, true)) {
        // The expression's text is kept beside the compiled pattern: index hands it to the
        // combined set of path patterns, and the store fields at the end of this function are
        // worked out from it.
        rule.source = *path;
        std::string error;
        // A rule below a place must match the whole path from that place; one that holds anywhere
        // needs to match just the end of a path. `anywhere` must therefore be read before the
        // path.
        rule.path = BytePattern(*path, rule.anywhere ? BytePattern::Anchor::end : BytePattern::Anchor::whole, error);
        if (!error.empty())
            faults.at(QStringLiteral("path")).add(QStringLiteral("not a regular expression: %1").arg(QString::fromStdString(error)));
        rule.lastNames = plainLastNames(*path);
    }
    // Only the bytes are kept, not the digits, so the sums below count bytes.
    if (const std::optional<std::string> magic = stringOf(object, "magic", faults, false)) {
        if (const std::optional<std::string> bytes = bytesOfHex(*magic))
            rule.magic = *bytes;
        else
            faults.at(QStringLiteral("magic")).add(QStringLiteral("must be bytes in hexadecimal digits, two a byte"));
    }
    rule.magicAt = std::size_t(numberOf(object, "magicAt", faults).value_or(0));
    if (rule.magicAt > 0 && rule.magic.empty())
        faults.at(QStringLiteral("magicAt")).add(QStringLiteral("says where magic lies, but there is none"));
    // The sum is the place where the magic ends: 8 bytes at 120 end at 128 and pass, 9 bytes there
    // are refused.
    if (rule.magicAt + rule.magic.size() > 128)
        faults.at(QStringLiteral("magic")).add(QStringLiteral("must lie within the first 128 bytes"));
    rule.begins = stringOf(object, "begins", faults, false).value_or(std::string());
    // The fixed text on either side of the groups is split off once here: "v{x}:" gives the lead
    // "v" and the tail ":". Without groups the lead is the whole text and the tail is empty.
    rule.beginsLead = templateLead(rule.begins);
    rule.beginsTail = templateTail(rule.begins);
    // `head` is tied to the start of what it is matched against and `lines` to the whole of it, so
    // the same expression can mean different things in the two fields.
    rule.head = compiled(object, "head", BytePattern::Anchor::start, faults);
    rule.lines = compiled(object, "lines", BytePattern::Anchor::whole, faults);
    rule.jsonKeys = stringsOf(object, "jsonKeys", faults);
    rule.sqliteTables = stringsOf(object, "sqliteTables", faults);
    // Both sizes stay unset when they are absent, which keeps a demanded size of 0 apart from no
    // demand at all.
    rule.size = numberOf(object, "size", faults);
    rule.minSize = numberOf(object, "minSize", faults);
    rule.beside = stringOf(object, "beside", faults, false).value_or(std::string());
    rule.anyText = boolOf(object, "anyText", faults);
    rule.anyContent = boolOf(object, "anyContent", faults);
    rule.sampled = boolOf(object, "sampled", faults);
    if (const std::optional<std::string> packed = stringOf(object, "packed", faults, false)) {
        // An unknown name and the text "none" both come back as Packing::none, so both are faults:
        // a rule for uncompressed files leaves the field out.
        rule.packed = packingNamed(*packed);
        if (rule.packed == FileContent::Packing::none)
            faults.at(QStringLiteral("packed")).add(QStringLiteral("unknown compression \"%1\"").arg(QString::fromStdString(*packed)));
        // A compressed stream of anyone's text or data must not pass: what it holds shows the format.
        if (rule.anyContent || rule.anyText || !rule.sqliteTables.empty())
            faults.at(QStringLiteral("packed")).add(
                QStringLiteral("a compressed stream is told by the format of what it holds: give magic, begins, head, lines or jsonKeys"));
    }
    // Both texts may use groups of the path, as "{name}". Each name is looked up in the compiled
    // path, so this loop has to come after the path is read.
    for (const std::string* text : {&rule.begins, &rule.beside}) {
        for (std::string& group : templateGroups(*text)) {
            const std::optional<int> number = rule.path.groupNumber(group);
            if (!number) {
                faults.add(QStringLiteral("\"{%1}\" names no group of the path").arg(QString::fromStdString(group)));
            } else if (std::find(rule.groups.begin(), rule.groups.end(), group) == rule.groups.end()) {
                // `groups` and `groupNumbers` run side by side: the same position in both is the
                // same group, so they must be appended together. A group used in both texts, or
                // twice in one, is stored once.
                rule.groups.push_back(std::move(group));
                rule.groupNumbers.push_back(*number);
            }
        }
    }
    // An absolute path would not depend on where the file lies, which is what "beside" is about.
    if (!rule.beside.empty() && rule.beside.front() == '/')
        faults.at(QStringLiteral("beside")).add(QStringLiteral("must be a path from the file's folder"));
    // A name never clears a file: what is made again shows a format, or says that its path alone tells it.
    // (Counted as written: a predicate that is wrong says so on its own.)
    const bool format = std::any_of(std::begin(formatFields), std::end(formatFields),
                                    [&](const char* field) { return object.contains(QLatin1String(field)); });
    if (!format && !record)
        faults.add(QStringLiteral("no format: give a predicate, or anyContent where the path alone tells the file"));
    // A record without any predicate is told by its path alone, so it is marked as if anyContent
    // had been written. The same omission under "makes" was a fault just above.
    if (!format && record)
        rule.anyContent = true;
    // A path that takes any name tells nothing of the file: its content must.
    if (!record && (rule.anyContent || rule.anyText) && takesAnyName(rule))
        faults.add(QStringLiteral("a path that takes any name, with anyContent or anyText: give a predicate of the content"));
    // The search stops one short of the end so that anyContent does not clash with itself; this
    // relies on it standing last in formatFields.
    if (rule.anyContent
        && std::any_of(std::begin(formatFields), std::end(formatFields) - 1,
                       [&](const char* field) { return object.contains(QLatin1String(field)); }))
        faults.add(QStringLiteral("anyContent with a predicate: give one or the other"));
    // A store confirmed from a sample holds what its writer makes again, told by the format its
    // sampled files show: a record is never taken unread, and anyContent's files are a store already
    // (a rule with no format at all has its fault above).
    if (rule.sampled && (record || rule.anyContent || takesAnyName(rule)))
        faults.at(QStringLiteral("sampled")).add(
            QStringLiteral("only for what is made again, with a predicate of the content and a path that does not take any name"));
    // The same condition puts a rule into pathOnlyRules_ in index. Other rules leave these three
    // fields as they start, so code that reads them has to keep to rules of this kind.
    if (rule.anyContent || rule.sampled) {
        rule.storeFolders = plainLeadingFolders(rule.source);
        rule.anyLastName = endsWithAnyLastName(rule.source);
        rule.pathText = EndPatternSet::requiredText(rule.source);
    }
    return rule;
}

// Calls `each` with every item of the list `key` of the object and the faults at "key[i]"; a list
// that is not there holds nothing, and anything else but a list is a fault ("must be a list",
// followed by `listOf`).
template <typename Each>
void eachListed(const QJsonObject& object, const char* key, const char* listOf, const Faults& faults, Each each)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined())
        return;
    if (!value.isArray()) {
        faults.add(QStringLiteral("\"%1\" must be a list%2").arg(QLatin1String(key), QLatin1String(listOf)));
        return;
    }
    const QJsonArray array = value.toArray();
    // Positions count from 0, so the third rule of "makes" is reported as "makes[2]".
    for (qsizetype i = 0; i < array.size(); ++i)
        each(array[i], faults.at(QStringLiteral("%1[%2]").arg(QLatin1String(key)).arg(i)));
}

// Keeps the order of the JSON list, which is also the order in which index enters the rules into
// its tables. An item that is no object leaves a fault and no rule.
std::vector<Rule> rulesOf(const QJsonObject& object, const char* key, bool record, const Faults& faults)
{
    std::vector<Rule> rules;
    eachListed(object, key, " of rules", faults, [&](const QJsonValue& item, const Faults& at) {
        if (std::optional<Rule> rule = ruleOf(item, record, at))
            rules.push_back(std::move(*rule));
    });
    return rules;
}

// A place's or a settings file's base, path and the variables that move it, into `base`, `path`
// and `movedBy`.
void readLocation(const QJsonObject& object, const Faults& at, Base& base, std::string& path, std::vector<std::string>& movedBy)
{
    // Shared by placesOf and settingsFilesOf, so that a location is checked alike in both; which
    // bases are allowed is left to the caller.
    const std::optional<std::string> baseName = stringOf(object, "base", at, true);
    if (baseName && !namedOf(baseNames, *baseName))
        at.add(QStringLiteral("unknown base \"%1\"").arg(QString::fromStdString(*baseName)));
    // After a missing or unknown base, cache merely fills the field so that reading can go on; the
    // fault already added keeps the writer out.
    base = baseName ? namedOf(baseNames, *baseName).value_or(Base::cache) : Base::cache;
    path = stringOf(object, "path", at, true).value_or(std::string());
    // An empty path here means stringOf has already reported it, so it is not reported twice.
    if (!path.empty() && !isPlainRelativePath(path))
        at.add(QStringLiteral("\"path\" must be a path of names below its base"));
    movedBy = stringsOf(object, "movedBy", at);
    for (const std::string& moved : movedBy) {
        // "X_HOME/a/b" is split into the variable "X_HOME" and the path "a/b". With no slash the
        // whole text must be a variable's name, and "X_HOME/" is refused because nothing follows
        // its slash.
        const std::size_t slash = moved.find('/');
        if (!isVariableName(std::string_view(moved).substr(0, slash))
            || (slash != std::string::npos && !isPlainRelativePath(std::string_view(moved).substr(slash + 1))))
            at.add(QStringLiteral("\"%1\" is no variable's name, nor one followed by a path of names").arg(QString::fromStdString(moved)));
    }
}

// A settings file's key: letters, digits, "_", "-" and ".".
bool isSettingsKey(std::string_view key)
{
    // The test for emptiness is needed because all_of accepts an empty text: "/folder" in a setIn
    // has an empty key before its slash.
    return !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
        return c == '_' || c == '-' || c == '.' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
}

std::vector<Place> placesOf(const QJsonObject& object, const Faults& faults)
{
    std::vector<Place> places;
    eachListed(object, "places", "", faults, [&](const QJsonValue& item, const Faults& at) {
        // An item that is no object reads as an empty one, so it is reported through its missing
        // "base" and "path".
        const QJsonObject placeObject = item.toObject();
        onlyKnownFields(placeObject, {"base", "path", "movedBy", "holds", "setIn"}, at);
        Place place;
        readLocation(placeObject, at, place.base, place.path, place.movedBy);
        if (place.base == Base::system || place.base == Base::systemConfig)
            at.add(QStringLiteral("a place lies in the user's folders, not the system's"));
        // Optional: without it the place keeps its default. An unknown word is a fault rather than
        // the default, so a misspelling does not pass unnoticed.
        if (const std::optional<std::string> holds = stringOf(placeObject, "holds", at, false)) {
            if (const std::optional<Holds> known = namedOf(holdsNames, *holds))
                place.holds = *known;
            else
                at.add(QStringLiteral("unknown \"holds\": \"%1\"").arg(QString::fromStdString(*holds)));
        }
        place.setIn = stringsOf(placeObject, "setIn", at);
        for (const std::string& key : place.setIn) {
            // "AllCops.CacheRootDirectory/rubocop_cache": the folder below the key's value.
            const std::size_t slash = key.find('/');
            // "AllCops.CacheRootDirectory/rubocop_cache" is split at its first slash: the part
            // before it must be a key, the part after it a path of plain names. Whether the writer
            // has a settings file to hold the key is checked later, in entryOf.
            if (!isSettingsKey(std::string_view(key).substr(0, slash))
                || (slash != std::string::npos && !isPlainRelativePath(std::string_view(key).substr(slash + 1))))
                at.add(QStringLiteral("setIn: \"%1\" is no settings file's key, nor one followed by a path of names")
                           .arg(QString::fromStdString(key)));
        }
        places.push_back(std::move(place));
    });
    return places;
}

// What a settings file's program puts in its values: "~", "~~", "$", "${}" (only braced names),
// "./" (a relative path, from the file's folder) or "${user.home}" (Maven's, with "${env.NAME}").
Expands expandsOf(const QJsonObject& object, const Faults& at)
{
    // Each listed sign switches on one expansion; an empty or absent list leaves them all as
    // Expands starts them.
    Expands expands;
    bool anyVariable = false;
    bool bracedVariable = false;
    for (const std::string& expansion : stringsOf(object, "expands", at)) {
        if (expansion == "~")
            expands.home = true;
        else if (expansion == "~~")
            expands.fileFolder = true;
        else if (expansion == "$")
            anyVariable = true;
        else if (expansion == "${}")
            bracedVariable = true;
        else if (expansion == "./")
            expands.relative = true;
        else if (expansion == "${user.home}")
            expands.javaProperties = true;
        else
            at.add(QStringLiteral("expands: \"%1\" is none of \"~\", \"~~\", \"$\", \"${}\", \"./\", \"${user.home}\"")
                       .arg(QString::fromStdString(expansion)));
    }
    // "$" and "${}" both switch variables on, and the wider one wins: with both listed,
    // bracedVariablesOnly stays false. Collecting them in two flags first makes the result
    // independent of their order in the list.
    expands.variables = anyVariable || bracedVariable;
    expands.bracedVariablesOnly = bracedVariable && !anyVariable;
    return expands;
}

// Unlike a place, a settings file may lie below the system's bases, so no base is refused here.
std::vector<SettingsFile> settingsFilesOf(const QJsonObject& object, const Faults& faults)
{
    std::vector<SettingsFile> files;
    eachListed(object, "settings", "", faults, [&](const QJsonValue& item, const Faults& at) {
        const QJsonObject fileObject = item.toObject();
        onlyKnownFields(fileObject, {"base", "path", "movedBy", "syntax", "expands"}, at);
        SettingsFile file;
        readLocation(fileObject, at, file.base, file.path, file.movedBy);
        const std::optional<std::string> syntax = stringOf(fileObject, "syntax", at, true);
        if (syntax && !namedOf(syntaxNames, *syntax))
            at.add(QStringLiteral("unknown syntax \"%1\"").arg(QString::fromStdString(*syntax)));
        // keyValue only fills the field after a missing or unknown syntax, which has been reported
        // and keeps the writer out.
        file.syntax = syntax ? namedOf(syntaxNames, *syntax).value_or(Syntax::keyValue) : Syntax::keyValue;
        file.expands = expandsOf(fileObject, at);
        files.push_back(std::move(file));
    });
    return files;
}

// "installed" takes two forms: the text "any", or an object that lists what shows the program is
// there.
void readInstalled(const QJsonObject& object, Entry& entry, const Faults& faults)
{
    const QJsonValue value = object.value(QStringLiteral("installed"));
    if (value.isString() && value.toString() == QLatin1String("any")) {
        // Leaves the four lists empty, so a reader of the entry has to look at anyCopy before it
        // takes empty lists to mean that nothing matched.
        entry.anyCopy = true;
        return;
    }
    // Any other text or type gets the same fault as a missing field, since the message names both
    // accepted forms.
    if (!value.isObject()) {
        faults.add(QStringLiteral("missing \"installed\": \"any\", or the packages or commands that install the program"));
        return;
    }
    const Faults at = faults.at(QStringLiteral("installed"));
    const QJsonObject installed = value.toObject();
    onlyKnownFields(installed, {"debian", "npm", "commands", "files"}, at);
    entry.debianPackages = stringsOf(installed, "debian", at);
    entry.npmPackages = stringsOf(installed, "npm", at);
    entry.commands = stringsOf(installed, "commands", at);
    entry.files = stringsOf(installed, "files", at);
    for (const std::string& file : entry.files) {
        const std::string_view path(file);
        const std::size_t slash = path.find('/');
        // Accepts three beginnings. For "$NAME/x" the name is what lies between "$" and the slash;
        // the test for npos must come first, as the length is worked out from the slash. "$/x" has
        // an empty name and is refused.
        const bool rooted = path.starts_with("~/") || path.starts_with('/')
            || (path.starts_with('$') && slash != std::string_view::npos && isVariableName(path.substr(1, slash - 1)));
        // The rest after the first slash must be a plain path: "~/x/y" leaves "x/y" and "/opt/x"
        // leaves "opt/x", while "~/" alone leaves nothing and is refused.
        if (!rooted || slash == std::string_view::npos || !isPlainRelativePath(path.substr(slash + 1)))
            at.add(QStringLiteral("files: \"%1\" must begin with \"~/\", \"$VARIABLE/\" or \"/\", then a path of names")
                       .arg(QString::fromStdString(file)));
    }
    // An object whose lists are all empty would give nothing to look for, and the writer could
    // never be found installed.
    if (entry.debianPackages.empty() && entry.npmPackages.empty() && entry.commands.empty() && entry.files.empty())
        at.add(QStringLiteral("names no package and no command"));
}

// Compares with the English text of each kind. With an empty list nothing passes, so a fault in
// "kinds" also brings faults for the writers whose kind is missing.
bool beginsWithKind(const std::string& program, const std::vector<Kind>& kinds)
{
    return std::any_of(kinds.begin(), kinds.end(), [&](const Kind& kind) { return program.starts_with(kind.english); });
}

// Reads one writer, all or nothing: it reports as many faults as it can find and returns the entry
// only if none was added on the way.
std::optional<Entry> entryOf(const QJsonValue& value, const std::vector<Kind>& kinds, const Faults& listFaults)
{
    const QJsonObject object = value.toObject();
    // Read without checks at first, just to name the writer in its faults; the checked reading
    // follows below. It is empty for a value that is no object.
    const QString id = object.value(QStringLiteral("id")).toString();
    const Faults faults = listFaults.at(QStringLiteral("writer \"%1\"").arg(id));
    // The list is shared by the whole parse, so this writer's own faults are told by how far the
    // count grows.
    const qsizetype before = faults.count();
    if (!value.isObject()) {
        faults.add(QStringLiteral("must be an object"));
        return std::nullopt;
    }
    onlyKnownFields(object, {"about", "id", "program", "installed", "places", "settings", "makes", "records", "store"}, faults);
    Entry entry;
    entry.id = stringOf(object, "id", faults, true).value_or(std::string());
    // A missing id was reported by stringOf; all_of accepts an empty text, and the first test
    // merely says outright that it is not judged here.
    if (!entry.id.empty() && !std::all_of(entry.id.begin(), entry.id.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        }))
        faults.add(QStringLiteral("\"id\" must be of lower-case letters, digits and \"-\""));
    entry.program = stringOf(object, "program", faults, true).value_or(std::string());
    if (!entry.program.empty() && !beginsWithKind(entry.program, kinds))
        faults.at(QStringLiteral("program")).add(QStringLiteral("begins with none of the kinds (\"the compiler \" ...): add its kind"));
    readInstalled(object, entry, faults);
    entry.places = placesOf(object, faults);
    entry.settings = settingsFilesOf(object, faults);
    // Needs both lists, so it comes after placesOf and settingsFilesOf: a setIn key can be looked
    // up only in a settings file of the same writer.
    if (entry.settings.empty()
        && std::any_of(entry.places.begin(), entry.places.end(), [](const Place& place) { return !place.setIn.empty(); }))
        faults.add(QStringLiteral("a place is setIn keys of settings files, but the writer has none"));
    entry.makes = rulesOf(object, "makes", false, faults);
    entry.records = rulesOf(object, "records", true, faults);
    if (const std::optional<std::string> store = stringOf(object, "store", faults, false)) {
        // Left empty for an unknown name, which is reported; an entry without the field has an
        // empty store and no fault.
        entry.store = namedOf(storeNames, *store);
        if (!entry.store)
            faults.add(QStringLiteral("unknown store \"%1\"").arg(QString::fromStdString(*store)));
    }
    // A rule that is not `anywhere` is matched against a path below one of the writer's places, so
    // without a place it could never match.
    for (const std::vector<Rule>* rules : {&entry.makes, &entry.records}) {
        for (const Rule& rule : *rules) {
            if (!rule.anywhere && entry.places.empty())
                faults.add(QStringLiteral("the rule of \"%1\" lies below a place, but the writer has none").arg(QString::fromStdString(rule.source)));
        }
    }
    if (std::none_of(std::begin(sayingFields), std::end(sayingFields),
                     [&](const char* field) { return object.contains(QLatin1String(field)); }))
        faults.add(QStringLiteral("says nothing: give places, makes, records or a store"));
    // Takes in the faults of all helpers called above, however deep, since they wrote to the same
    // list.
    if (faults.count() > before)
        return std::nullopt;
    return entry;
}

// Both languages are required. A kind that lacks one is reported and left out, so programs that
// begin with it are then reported too.
std::vector<Kind> kindsOf(const QJsonValue& value, const Faults& faults)
{
    std::vector<Kind> kinds;
    if (!value.isArray()) {
        faults.add(QStringLiteral("\"kinds\" must be a list"));
        return kinds;
    }
    for (const QJsonValue& item : value.toArray()) {
        const QJsonObject object = item.toObject();
        const Faults at = faults.at(QStringLiteral("kind \"%1\"").arg(object.value(QStringLiteral("en")).toString()));
        onlyKnownFields(object, {"en", "vi"}, at);
        const std::optional<std::string> english = stringOf(object, "en", at, true);
        const std::optional<std::string> vietnamese = stringOf(object, "vi", at, true);
        if (english && vietnamese)
            kinds.push_back({*english, *vietnamese});
    }
    return kinds;
}

} // namespace

// True when at least one predicate looks at the content as text. Magic bytes, sizes, SQLite tables
// and anyContent do not count, so a rule with nothing but those gives false.
bool Rule::needsText() const
{
    return !begins.empty() || !head.empty() || !lines.empty() || !jsonKeys.empty() || anyText;
}

// Always returns a catalogue: what could not be read is told in errors_, and the writers without
// faults can still be used.
Catalogue Catalogue::parse(const QByteArray& json)
{
    Catalogue catalogue;
    const Faults faults(catalogue.errors_, QStringLiteral("writer catalogue"));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // This return skips index, so the tables stay empty; patternRulesIn allows for that with its
    // test of the range.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        faults.add(QStringLiteral("not a JSON object: %1 at byte %2").arg(error.errorString()).arg(error.offset));
        return catalogue;
    }
    const QJsonObject root = document.object();
    onlyKnownFields(root, {"about", "kinds", "writers"}, faults);
    // Must come before the writers, as entryOf checks each program's text against these kinds.
    catalogue.kinds_ = kindsOf(root.value(QStringLiteral("kinds")), faults);
    const QJsonValue writers = root.value(QStringLiteral("writers"));
    if (!writers.isArray())
        faults.add(QStringLiteral("\"writers\" must be a list"));
    // toArray gives an empty list for anything that is no array, so after the fault above the loop
    // simply does not run.
    for (const QJsonValue& value : writers.toArray()) {
        std::optional<Entry> entry = entryOf(value, catalogue.kinds_, faults);
        if (!entry)
            continue;
        // Compares with the writers accepted so far: of two with the same id the first stays, and
        // a writer refused for its faults does not reserve its id.
        if (catalogue.indexOf(entry->id)) {
            faults.add(QStringLiteral("writer \"%1\": another writer has that id").arg(QString::fromStdString(entry->id)));
            continue;
        }
        catalogue.entries_.push_back(std::move(*entry));
    }
    // Runs once, after the last entry is added, because the references it stores hold entry
    // numbers and pointers to rules inside entries_. A member-by-member copy of the catalogue
    // would still point to the rules of the one it was copied from.
    catalogue.index();
    return catalogue;
}

const Catalogue& Catalogue::readBuiltIn()
{
    // The static is built once, at the first call, even if several threads arrive together.
    // fromRawData does not copy the text, which is fine here because the array lives as long as
    // the program.
    static const Catalogue catalogue = parse(QByteArray::fromRawData(writerCatalogueJson, qsizetype(writerCatalogueJsonSize)));
    // Stored with release order once the catalogue is complete, so a thread that loads the pointer
    // with acquire order sees all of it. Later calls store the same pointer again.
    builtIn_.store(&catalogue, std::memory_order_release);
    return catalogue;
}

// Sorts each rule into the tables by how it can be found. One with plain last names goes under
// those names; any other goes into patternRules_ and into exactly one of anyPathRules_,
// anyNameRules_ or its writer's placeRules_.
void Catalogue::index()
{
    std::vector<std::string> anyPaths;
    // One list per writer, also for those that get no rule, so an entry's number can be used
    // directly as the position.
    placeRules_.assign(entries_.size(), {});
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        // The first writer that names a store keeps it; later ones with the same store do not
        // replace it.
        if (entries_[i].store && !stores_[std::size_t(*entries_[i].store)])
            stores_[std::size_t(*entries_[i].store)] = i;
        // Records go first, so in the tables a writer's records stand before what it makes.
        for (const bool record : {true, false}) {
            // Both branches are members of the same type, so the choice yields the member itself
            // and not a copy. The address taken below depends on that: a pointer into a copy would
            // dangle after the loop.
            for (const Rule& rule : record ? entries_[i].records : entries_[i].makes) {
                RuleRef ref{i, &rule, record};
                // An additional list: such a rule also goes into the tables below. The reference
                // is copied here, before inAnyPath and anyPathIndex are set, so code that needs
                // those two must take them from the other lists.
                if (rule.anyContent || rule.sampled)
                    pathOnlyRules_.push_back(ref);
                for (const std::string& name : rule.lastNames) {
                    namedRules_[name].push_back(ref);
                    // The first byte and the length of each name are noted for the quick test in
                    // rulesNamed. Lengths from 255 up share the last mark, and both functions must
                    // cap alike, or long names would be missed.
                    namedFirstBytes_.set(static_cast<unsigned char>(name.front()));
                    namedLengths_.set(std::min<std::size_t>(name.size(), 255));
                }
                if (!rule.lastNames.empty())
                    continue;
                // A path that takes any name gains nothing from a search by its text, so it goes
                // to anyNameRules_ instead of the combined set.
                if (rule.anywhere && !takesAnyName(rule)) {
                    ref.inAnyPath = true;
                    // The rule's position in anyPaths, taken before the append: the first gets 0,
                    // the second 1. It links a pattern of the combined set to its rule, so the two
                    // lists must grow together.
                    ref.anyPathIndex = anyPaths.size();
                    anyPaths.push_back(rule.source);
                    anyPathRules_.push_back(ref);
                } else {
                    (rule.anywhere ? anyNameRules_ : placeRules_[i]).push_back(ref);
                }
                patternRules_.push_back(ref);
            }
        }
    }
    // Built after the loop, when all patterns are collected in the order the stored positions
    // refer to.
    anyPaths_ = EndPatternSet(std::move(anyPaths));
    bool everywhere = false;
    anyPathsIn_.assign(entries_.size(), false);
    for (const RuleRef& ref : anyPathRules_) {
        // A record, or a writer of which any copy counts, makes its path rule matter in all
        // writers' places. With three writers and one such path rule in the second, the marks are
        // false, true, false; if that rule is a record, all three become true.
        everywhere = everywhere || ref.record || entries_[ref.entry].anyCopy;
        anyPathsIn_[ref.entry] = true;
    }
    if (everywhere)
        anyPathsIn_.assign(entries_.size(), true);
}

// Gives the rules that are matched by pattern below this writer's places. Those with plain last
// names are not among them and come from rulesNamed.
const std::vector<RuleRef>& Catalogue::patternRulesIn(std::size_t entry) const
{
    // A static list, so that the reference returned stays valid; it serves numbers out of range,
    // as after a parse that stopped before index.
    static const std::vector<RuleRef> none;
    return entry < placeRules_.size() ? placeRules_[entry] : none;
}

// A plain search through the entries, which needs no table: parse already calls it while the
// entries are still being added.
std::optional<std::size_t> Catalogue::indexOf(std::string_view id) const
{
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].id == id)
            return i;
    }
    return std::nullopt;
}

const std::vector<RuleRef>& Catalogue::rulesNamed(std::string_view name) const
{
    static const std::vector<RuleRef> none;
    if (name.empty() || !namedFirstBytes_.test(static_cast<unsigned char>(name.front()))
        || !namedLengths_.test(std::min<std::size_t>(name.size(), 255)))
        return none;
    const auto found = namedRules_.find(name);
    return found == namedRules_.end() ? none : found->second;
}

// Several writers may carry the same program text; it is listed once, at the place of the first,
// so the order follows the catalogue.
QStringList Catalogue::programs() const
{
    QStringList all;
    for (const Entry& entry : entries_) {
        const QString program = QString::fromStdString(entry.program);
        if (!all.contains(program))
            all.append(program);
    }
    return all;
}

} // namespace WriterCatalogue
