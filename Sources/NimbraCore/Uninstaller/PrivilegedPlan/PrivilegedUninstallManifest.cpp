/*
 * Converts an uninstall plan between a list of typed lines and tab-separated text, and builds and
 * reads the status lines that report on carrying it out. actionTable defines the format: it gives
 * each action its name, its number of fields and whether the last one is a file identity. parse
 * passes each line to parseLine and refuses the whole text at the first bad one. text writes
 * without checking, and package names are checked apart from parsing, by invalidPackageName.
 */
#include "NimbraCore/Uninstaller/PrivilegedPlan/PrivilegedUninstallManifest.h"

#include "NimbraCore/Platform/Packages/DebianPackageName.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <set>
#include <sys/stat.h>

namespace {

using Action = PrivilegedUninstallManifest::Action;

// One action of the text form. fields counts what follows the index and the name, so a REMOVE line
// with 4 fields has 6 tab-separated parts.
struct ActionRow {
    Action action;
    const char* name;
    std::size_t fields;
    bool identity; // the last field is an identity field
};

// Used for writing as well as reading. An action without a row would get an empty name and a field
// count of 0, so a new one needs a row and a larger array size; reportsOnRemoval keeps its own
// list and must be extended separately.
constexpr std::array<ActionRow, 10> actionTable = {{
    {Action::stopSystemUnit, "STOP_SYSTEM_UNIT", 1, false},
    {Action::stopUserUnit, "STOP_USER_UNIT", 1, false},
    {Action::remove, "REMOVE", 4, true},
    {Action::removePackage, "REMOVE_PACKAGE", 3, false},
    {Action::purge, "PURGE", 1, false},
    {Action::purgedFile, "PURGED_FILE", 2, true},
    {Action::removeDependency, "REMOVE_DEPENDENCY", 2, false},
    {Action::removeWith, "REMOVE_WITH", 3, false},
    {Action::removeProgram, "REMOVE_PROGRAM", 3, false},
    {Action::removePart, "REMOVE_PART", 4, true},
}};

struct EntryTypeRow {
    std::uint32_t type;
    const char* name;
};

// A file type without a row here cannot be written: identityField then returns none.
constexpr std::array<EntryTypeRow, 7> entryTypeTable = {{
    {S_IFREG, "file"},
    {S_IFDIR, "folder"},
    {S_IFLNK, "link"},
    {S_IFIFO, "fifo"},
    {S_IFSOCK, "socket"},
    {S_IFCHR, "character-device"},
    {S_IFBLK, "block-device"},
}};

// A decimal number as the writer spells it: digits only, no leading zero, within 64 bits.
std::optional<std::uint64_t> parseCanonicalNumber(std::string_view text)
{
    std::uint64_t value = 0;
    // "0" passes, "" and "007" do not.
    if (text.empty() || (text.size() > 1 && text.front() == '0'))
        return std::nullopt;
    // For an unsigned value from_chars takes no sign and reports overflow; the comparison of end
    // rejects trailing characters, as in "12x".
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// A signed decimal number as std::to_string writes it: a canonical number, "-" before one but 0.
std::optional<std::int64_t> parseCanonicalSigned(std::string_view text)
{
    const bool negative = !text.empty() && text.front() == '-';
    const auto magnitude = parseCanonicalNumber(negative ? text.substr(1) : text);
    // The negative range reaches one further than the positive one, so 9223372036854775808 is
    // accepted only after a "-".
    const std::uint64_t limit = std::uint64_t(INT64_MAX) + (negative ? 1 : 0);
    if (!magnitude || (negative && *magnitude == 0) || *magnitude > limit)
        return std::nullopt;
    // Subtracting in unsigned arithmetic avoids signed overflow for the smallest value: "-5" has
    // magnitude 5, which wraps to 2^64 - 5 and converts to -5.
    return negative ? std::int64_t(0 - *magnitude) : std::int64_t(*magnitude);
}

// Fills the place of a missing birth time or generation, so that a written identity has five parts
// whatever is known.
constexpr std::string_view absentPart = "none";

std::string birthTimeText(const std::optional<EntryBirth::Time>& time)
{
    if (!time)
        return std::string(absentPart);
    // The part after the dot is a plain count, not a decimal fraction: 5 seconds and 7 nanoseconds
    // give "5.7".
    return std::to_string(time->seconds) + '.' + std::to_string(time->nanoseconds);
}

std::string generationText(const std::optional<std::uint32_t>& generation)
{
    return generation ? std::to_string(*generation) : std::string(absentPart);
}

// "none", or "<seconds>.<nanoseconds>" as birthTimeText writes it; none inside for "none", none
// at all for a malformed part.
std::optional<std::optional<EntryBirth::Time>> parseBirthTime(std::string_view text)
{
    if (text == absentPart)
        return std::optional<EntryBirth::Time>();
    const std::size_t dot = text.find('.');
    if (dot == std::string_view::npos)
        return std::nullopt;
    const auto seconds = parseCanonicalSigned(text.substr(0, dot));
    const auto nanoseconds = parseCanonicalNumber(text.substr(dot + 1));
    // A second dot ends up in the nanoseconds text and fails there as a non-digit; a full second
    // or more of nanoseconds is refused too.
    if (!seconds || !nanoseconds || *nanoseconds >= 1000000000)
        return std::nullopt;
    return std::optional(EntryBirth::Time{*seconds, std::uint32_t(*nanoseconds)});
}

// Two levels as in parseBirthTime: an inner none means the generation was written as absent, an
// outer none means the text is malformed.
std::optional<std::optional<std::uint32_t>> parseGeneration(std::string_view text)
{
    if (text == absentPart)
        return std::optional<std::uint32_t>();
    const auto generation = parseCanonicalNumber(text);
    // Checked before the narrowing below, which would turn 4294967296 into 0.
    if (!generation || *generation > UINT32_MAX)
        return std::nullopt;
    return std::optional(std::uint32_t(*generation));
}

// Empty parts are kept, so "1::x" gives three parts and a stray colon shows up in the count. The
// parts are views into field and live no longer than its text.
std::vector<std::string_view> splitColons(std::string_view field)
{
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t colon = field.find(':', start);
        parts.push_back(field.substr(start, colon == std::string_view::npos ? colon : colon - start));
        if (colon == std::string_view::npos)
            return parts;
        start = colon + 1;
    }
}

// Two adjoining tabs yield an empty field, which parseLine refuses; even an empty line yields one
// part.
std::vector<std::string_view> splitTabs(std::string_view line)
{
    std::vector<std::string_view> fields;
    while (true) {
        const std::size_t tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos)
            return fields;
        line.remove_prefix(tab + 1);
    }
}

std::optional<int> parseIndex(std::string_view text)
{
    int value = 0;
    if (text.empty() || text.size() > 6)
        return std::nullopt;
    // from_chars accepts a minus sign for int, hence the test for negative values.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0
        || value > PrivilegedUninstallManifest::maximumIndex)
        return std::nullopt;
    return value;
}


std::optional<PrivilegedUninstallManifest::Line> parseLine(std::string_view text)
{
    const std::vector<std::string_view> parts = splitTabs(text);
    if (parts.size() < 2)
        return std::nullopt;
    const auto index = parseIndex(parts[0]);
    const auto action = PrivilegedUninstallManifest::actionNamed(parts[1]);
    // The order matters: the action is dereferenced for its field count only once it is known to
    // be valid.
    if (!index || !action || parts.size() != 2 + PrivilegedUninstallManifest::fieldCount(*action))
        return std::nullopt;
    // Unit stops and purges have no removal of their own to report on, so their index is fixed at
    // 0.
    if (!PrivilegedUninstallManifest::reportsOnRemoval(*action) && *index != 0)
        return std::nullopt;
    // The identity is only checked here; the line keeps it as text, and whoever needs the value
    // calls parseIdentityField again.
    if (PrivilegedUninstallManifest::hasIdentityField(*action)
        && !PrivilegedUninstallManifest::parseIdentityField(parts.back()))
        return std::nullopt;
    PrivilegedUninstallManifest::Line line{*index, *action, {}};
    for (std::size_t i = 2; i < parts.size(); ++i) {
        // Tabs and newlines were consumed by the splitting, so this catches carriage returns and
        // NUL characters as well as empty fields.
        if (parts[i].empty() || !PrivilegedUninstallManifest::isWritableField(parts[i]))
            return std::nullopt;
        line.fields.emplace_back(parts[i]);
    }
    return line;
}

} // namespace

const char* PrivilegedUninstallManifest::actionName(Action action)
{
    for (const ActionRow& row : actionTable) {
        if (row.action == action)
            return row.name;
    }
    return "";
}

std::optional<PrivilegedUninstallManifest::Action> PrivilegedUninstallManifest::actionNamed(std::string_view name)
{
    for (const ActionRow& row : actionTable) {
        if (name == row.name)
            return row.action;
    }
    return std::nullopt;
}

std::size_t PrivilegedUninstallManifest::fieldCount(Action action)
{
    for (const ActionRow& row : actionTable) {
        if (row.action == action)
            return row.fields;
    }
    return 0;
}

bool PrivilegedUninstallManifest::reportsOnRemoval(Action action)
{
    // These actions carry an index of their own, which parse requires to be unique among them;
    // parseLine demands 0 for the others.
    return action == Action::remove || action == Action::removePackage || action == Action::purgedFile
        || action == Action::removeDependency || action == Action::removeWith || action == Action::removeProgram
        || action == Action::removePart;
}

bool PrivilegedUninstallManifest::hasIdentityField(Action action)
{
    for (const ActionRow& row : actionTable) {
        if (row.action == action)
            return row.identity;
    }
    return false;
}

// No identity is written as noIdentity, while a none result means that the given one cannot be
// expressed, because its key is unknown or its type has no row. A regular file on device 2049 with
// inode 131, born at 1700000000 s and 5 ns, without a generation, gives
// "2049:131:file:1700000000.5:none".
std::optional<std::string> PrivilegedUninstallManifest::identityField(const std::optional<ItemIdentity>& identity)
{
    if (!identity)
        return std::string(noIdentity);
    for (const EntryTypeRow& row : entryTypeTable) {
        if (row.type == identity->type && identity->key.isKnown())
            return std::to_string(identity->key.device) + ':' + std::to_string(identity->key.inode) + ':' + row.name
                + ':' + birthTimeText(identity->birth.time) + ':' + generationText(identity->birth.generation);
    }
    return std::nullopt;
}

std::optional<std::optional<ItemIdentity>> PrivilegedUninstallManifest::parseIdentityField(std::string_view field)
{
    if (field == noIdentity)
        return std::optional<ItemIdentity>();
    const std::vector<std::string_view> parts = splitColons(field);
    // The type names contain no colon, so a well-formed identity splits into exactly five parts.
    if (parts.size() != 5)
        return std::nullopt;
    const auto device = parseCanonicalNumber(parts[0]);
    const auto inode = parseCanonicalNumber(parts[1]);
    const auto row = std::find_if(entryTypeTable.begin(), entryTypeTable.end(),
                                  [&](const EntryTypeRow& entry) { return parts[2] == entry.name; });
    const auto time = parseBirthTime(parts[3]);
    const auto generation = parseGeneration(parts[4]);
    // Inode 0 is refused as well. time and generation are tested for the outer level only, so
    // parts written as absent pass and reach the result as inner nones.
    if (!device || !inode || *inode == 0 || row == entryTypeTable.end() || !time || !generation)
        return std::nullopt;
    return std::optional<ItemIdentity>(ItemIdentity{FileKey{*device, *inode}, row->type, EntryBirth{*time, *generation}});
}

bool PrivilegedUninstallManifest::isWritableField(std::string_view field)
{
    // The length is given because the set ends in a NUL, which would otherwise be taken as the end
    // of the literal and left out.
    return field.find_first_of(std::string_view("\t\n\r\0", 4)) == std::string_view::npos;
}

bool PrivilegedUninstallManifest::isDebianPackageName(std::string_view name)
{
    return DebianPackageName::isValid(name);
}

// Returns the first name that breaks its manager's rules, or none. The fields are indexed without
// a size check, relying on the counts that parseLine enforces; lines put together in code must
// have them too.
std::optional<std::string> PrivilegedUninstallManifest::invalidPackageName() const
{
    const auto isNameOf = [](std::string_view manager, std::string_view name) {
        return manager == "deb" ? isDebianPackageName(name) : isSnapName(name);
    };
    for (const Line& line : lines) {
        const bool packageLine = line.action == Action::removePackage || line.action == Action::removeDependency;
        // The lambda treats anything but "deb" as a snap, so the manager is tested first; names
        // under another manager are not judged here.
        if (packageLine && (line.fields[0] == "deb" || line.fields[0] == "snap") && !isNameOf(line.fields[0], line.fields[1]))
            return line.fields[1];
        const bool alongside = line.action == Action::removeWith || line.action == Action::removeProgram;
        // For these two actions only "deb" names are checked.
        if (alongside && line.fields[0] == "deb" && !isDebianPackageName(line.fields[1]))
            return line.fields[1];
        // A purge line has no manager field; its single field is the Debian package name.
        if (line.action == Action::purge && !isDebianPackageName(line.fields[0]))
            return line.fields[0];
    }
    return std::nullopt;
}

std::string PrivilegedUninstallManifest::invalidPackageNameMessage(std::string_view name)
{
    return std::string(invalidPackageNamePrefix) + '"' + std::string(name) + "\".";
}

bool PrivilegedUninstallManifest::isSnapName(std::string_view name)
{
    if (name.size() < 2 || name.size() > 40 || name.front() == '-' || name.back() == '-'
        || name.find("--") != std::string_view::npos)
        return false;
    // Digits and dashes alone are not enough: "7zip" passes, "123" does not.
    bool hasLetter = false;
    for (const char c : name) {
        hasLetter = hasLetter || (c >= 'a' && c <= 'z');
        if (!(c >= 'a' && c <= 'z') && !(c >= '0' && c <= '9') && c != '-')
            return false;
    }
    return hasLetter;
}

// Nothing is escaped, so a field must be non-empty and pass isWritableField for parse to read the
// line back. An empty manifest gives an empty text, which parse accepts.
std::string PrivilegedUninstallManifest::text() const
{
    std::string out;
    for (const Line& line : lines) {
        out += std::to_string(line.index);
        out += '\t';
        out += actionName(line.action);
        for (const std::string& field : line.fields) {
            out += '\t';
            out += field;
        }
        out += '\n';
    }
    return out;
}

std::optional<PrivilegedUninstallManifest> PrivilegedUninstallManifest::parse(std::string_view text)
{
    // The required final newline shows that the last line was not cut off. It also means that find
    // in the loop below always succeeds; otherwise end + 1 would wrap to 0 and the loop would
    // never advance.
    if (text.size() > maximumSize || (!text.empty() && text.back() != '\n'))
        return std::nullopt;
    PrivilegedUninstallManifest manifest;
    std::set<int> removalIndexes;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        auto line = parseLine(text.substr(0, end));
        text.remove_prefix(end + 1);
        if (!line)
            return std::nullopt;
        // Result lines refer to a removal by its index alone, so two removals must not share one.
        if (PrivilegedUninstallManifest::reportsOnRemoval(line->action) && !removalIndexes.insert(line->index).second)
            return std::nullopt;
        manifest.lines.push_back(std::move(*line));
    }
    return manifest;
}

std::string PrivilegedUninstallManifest::resultLine(const char* status, int index, std::string_view detail)
{
    std::string line = std::string(status) + '\t' + std::to_string(index) + '\t';
    // Separators in the detail become blanks, so it can add neither a column nor a second line:
    // "a", tab, "b" is sent as "a b".
    for (const char c : detail)
        line += (c == '\t' || c == '\n' || c == '\r' || c == '\0') ? ' ' : c;
    line += '\n';
    return line;
}

std::string PrivilegedUninstallManifest::freedLine(int index, std::int64_t bytes)
{
    return resultLine(freed, index, std::to_string(bytes));
}

std::string PrivilegedUninstallManifest::busyLine(const DpkgLock::Holder& holder)
{
    // A negative pid is sent as 0, because parseWaitLine accepts digits only. Pid 812 and program
    // "apt-get" give the detail "812 apt-get".
    return resultLine(busy, 0, std::to_string(std::max<std::int64_t>(holder.pid, 0)) + ' ' + holder.program);
}

std::string PrivilegedUninstallManifest::readyLine()
{
    return resultLine(ready, 0, {});
}

// Expects the line without its newline. An inner none stands for the ready line, a holder for a
// busy line, and an outer none for anything else.
std::optional<std::optional<DpkgLock::Holder>> PrivilegedUninstallManifest::parseWaitLine(std::string_view line)
{
    if (line == std::string(ready) + "\t0\t")
        return std::optional<DpkgLock::Holder>();
    const std::string opening = std::string(busy) + "\t0\t";
    if (!line.starts_with(opening))
        return std::nullopt;
    line.remove_prefix(opening.size());
    // Split at the first blank, so a program name may contain blanks itself.
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos)
        return std::nullopt;
    const std::string_view pid = line.substr(0, blank);
    // At most ten digits fit a long long, so stoll below cannot throw.
    if (pid.empty() || pid.size() > 10 || pid.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    return std::optional(DpkgLock::Holder{std::stoll(std::string(pid)), std::string(line.substr(blank + 1))});
}
