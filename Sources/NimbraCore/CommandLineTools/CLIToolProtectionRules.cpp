/*
 * Decides whether a package may be removed and gives the first reason that forbids it. lockReason
 * is the entry point: it checks the name, then core runtimes, then the conditions that depend on
 * the installation. For Homebrew runtimes it asks isSupersededRuntime, which compares dotted
 * version numbers within a family to find an old version that an active, newer one has replaced.
 * The tables are constant and the functions keep no state between calls, so the answer depends on
 * the arguments alone.
 */
#include "NimbraCore/CommandLineTools/CLIToolProtectionRules.h"

#include "NimbraCore/CommandLineTools/CLIToolListParsers.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <array>

namespace {

using Version = std::vector<quint64>;

struct RuntimeFamily {
    const char* prefix;
    std::array<const char*, 2> unversionedNames;
};

// Prefixes and names are in lower case because callers lower the name first. The nullptr fills the
// unused second place of node and is skipped in belongsTo.
constexpr std::array<RuntimeFamily, 2> families = {{
    {"python@", {"python", "python3"}},
    {"node@", {"node", nullptr}},
}};

// Entries must be in lower case: isCoreRuntime lowers the name before looking it up, so an entry
// with a capital would never match.
const QSet<QString>& coreNames()
{
    static const QSet<QString> names = {
        QStringLiteral("node"),   QStringLiteral("git"),   QStringLiteral("ca-certificates"), QStringLiteral("npm"),
        QStringLiteral("pnpm"),   QStringLiteral("yarn"),  QStringLiteral("bun"),             QStringLiteral("corepack"),
        QStringLiteral("brew"),   QStringLiteral("gnupg"), QStringLiteral("openssh"),         QStringLiteral("openssl"),
        QStringLiteral("python"), QStringLiteral("python3"),
    };
    return names;
}

constexpr std::array<const char*, 3> corePrefixes = {"node@", "python@", "openssl@"};

// The letter classes are spelled out rather than matched without regard to case: a caseless match
// would also admit letters outside ASCII whose case folds onto one (the Kelvin sign onto "k").
const QRegularExpression& namePattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(\A(@[a-zA-Z0-9][a-zA-Z0-9._-]*/)?[a-zA-Z0-9][a-zA-Z0-9._+@-]*\z)"));
    return pattern;
}

bool isDecimal(const QString& piece)
{
    // Compares with "0" to "9" because QChar::isDigit would also accept digits of other scripts.
    return !piece.isEmpty()
        && std::all_of(piece.begin(), piece.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// "3.12.1" -> [3, 12, 1]; none for an empty text or any piece that is not a decimal number.
std::optional<Version> parseVersionTuple(const QString& text)
{
    Version numbers;
    for (const QString& piece : text.split(QLatin1Char('.'))) {
        // The digit check comes first because toULongLong alone would tolerate a sign or
        // surrounding spaces. The conversion then clears ok on overflow, so a number too large for
        // 64 bits refuses the whole text, as does the empty piece in "3..1".
        bool ok = isDecimal(piece);
        const quint64 number = ok ? piece.toULongLong(&ok) : 0;
        if (!ok)
            return std::nullopt;
        numbers.push_back(number);
    }
    return numbers;
}

// Homebrew's "3.12.1_1": the revision after "_" must be a number but takes no part in comparisons.
std::optional<Version> parseInstalledVersion(const QString& text)
{
    // "3.12.1_1" gives [3, 12, 1]. "3.12_" is refused for its empty revision and "3.12_1_2" for
    // its second underscore.
    const QStringList pieces = text.split(QLatin1Char('_'));
    if (pieces.size() > 2 || (pieces.size() == 2 && !isDecimal(pieces[1])))
        return std::nullopt;
    return parseVersionTuple(pieces[0]);
}

bool isGreaterVersion(const Version& a, const Version& b)
{
    // Numbers are compared from left to right and a missing one counts as 0: [3, 12] beats [3, 9,
    // 7] because 12 > 9, while [3, 12] and [3, 12, 0] are equal, so neither is greater.
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const quint64 x = i < a.size() ? a[i] : 0;
        const quint64 y = i < b.size() ? b[i] : 0;
        if (x != y)
            return x > y;
    }
    return false;
}

const RuntimeFamily* familyOf(const QString& lowerName)
{
    for (const RuntimeFamily& family : families) {
        if (lowerName.startsWith(QLatin1String(family.prefix)))
            return &family;
    }
    return nullptr;
}

bool belongsTo(const RuntimeFamily& family, const QString& lowerName)
{
    for (const char* unversioned : family.unversionedNames) {
        if (unversioned && lowerName == QLatin1String(unversioned))
            return true;
    }
    const QLatin1String prefix(family.prefix);
    return lowerName.startsWith(prefix) && parseVersionTuple(lowerName.mid(prefix.size())).has_value();
}

bool isRuntimeActive(const CLIToolProtectionRules::BrewRuntime& runtime)
{
    return runtime.isLinked || runtime.ownsPrimaryBinary;
}

std::optional<QString> brewOnlyReason(const QStringList& binaries, const std::optional<QString>& loginShell)
{
    if (loginShell && !loginShell->isEmpty() && binaries.contains(*loginShell))
        return QStringLiteral("Your login shell");
    return std::nullopt;
}

} // namespace

namespace CLIToolProtectionRules {

bool isValidPackageName(const QString& name)
{
    // The pattern admits ASCII only, where every character is one the user perceives as one.
    if (name.isEmpty() || name.size() > maximumNameLength || name.startsWith(QLatin1Char('-'))
        || name.contains(QLatin1String("..")))
        return false;
    return namePattern().match(name).hasMatch();
}

bool isCoreRuntime(const QString& name)
{
    const QString lower = name.toLower();
    if (coreNames().contains(lower))
        return true;
    return std::any_of(corePrefixes.begin(), corePrefixes.end(),
                       [&lower](const char* prefix) { return lower.startsWith(QLatin1String(prefix)); });
}

std::optional<QString> lockReason(const QString& name, CLIToolManager manager, const QStringList& dependents,
                                  bool pinned, const QStringList& binaries, const std::optional<QString>& loginShell,
                                  const std::vector<BrewRuntime>& brewRuntimes)
{
    const bool brew = manager == CLIToolManager::brew;
    if (!isValidPackageName(name))
        return QStringLiteral("Unsupported package name");
    if (isCoreRuntime(name)) {
        const auto runtime = std::find_if(brewRuntimes.begin(), brewRuntimes.end(),
                                          [&name](const BrewRuntime& r) { return r.name == name; });
        // A core runtime stays locked unless it is a Homebrew formula found in brewRuntimes under
        // exactly this name and superseded. A superseded one is not yet free: it falls through to
        // the checks below and can still be locked by a dependent or a pin.
        if (!brew || runtime == brewRuntimes.end() || !isSupersededRuntime(*runtime, brewRuntimes))
            return QStringLiteral("Core runtime");
    }
    if (brew) {
        if (auto reason = brewOnlyReason(binaries, loginShell))
            return reason;
    }
    if (!dependents.isEmpty()) {
        QStringList sorted = dependents;
        std::sort(sorted.begin(), sorted.end(), CLIToolListParsers::plainTextLess);
        return QStringLiteral("Required by ") + sorted.join(QStringLiteral(", "));
    }
    if (brew && pinned)
        return QStringLiteral("Pinned in Homebrew");
    return std::nullopt;
}

bool isSupersededRuntime(const BrewRuntime& runtime, const std::vector<BrewRuntime>& among)
{
    // A runtime that is linked or owns the primary command is in use, so it is never superseded,
    // however new the others are.
    if (isRuntimeActive(runtime))
        return false;
    const QString lower = runtime.name.toLower();
    const RuntimeFamily* family = familyOf(lower);
    // Only names with a numeric version behind a family prefix go on. "openssl@3" has no family
    // and plain "python" lacks the prefix, so both stay locked as core runtimes.
    if (!family || !parseVersionTuple(lower.mid(qsizetype(qstrlen(family->prefix)))))
        return false;
    const auto own = parseInstalledVersion(runtime.installedVersion);
    if (!own)
        return false;
    // Installed versions decide, not the numbers in the names. An inactive "node@20" at 20.11.0 is
    // superseded by a linked "node" at 22.1.0, since 22 > 20. An unreadable version on either side
    // gives no supersession, which keeps the lock.
    return std::any_of(among.begin(), among.end(), [&](const BrewRuntime& other) {
        const QString otherLower = other.name.toLower();
        if (otherLower == lower || !isRuntimeActive(other) || !belongsTo(*family, otherLower))
            return false;
        const auto theirs = parseInstalledVersion(other.installedVersion);
        return theirs && isGreaterVersion(*theirs, *own);
    });
}

} // namespace CLIToolProtectionRules
