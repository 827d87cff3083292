/*
 * Throws two thousand random paths at seven deletion guards over a real folder tree and checks
 * that whatever a guard admits is the very path spelled and lies inside one of its allowed roots.
 * The tree holds near-duplicate names and links as traps, and the paths are mutations of templates
 * that the contexts admit. For an admitted path the kernel, not the guard, says where the opened
 * parent folder is. Counts at the end keep the test from passing by refusing everything.
 */
#include "NimbraCoreTests/Infrastructure/Safety/SafetyTestSupport.h"
#include "TestSupport/FixtureHome.h"
#include "TestSupport/PolicyAcceptedFolder.h"

#include "NimbraCore/Infrastructure/Safety/SafetyPolicyGuard.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <set>
#include <unistd.h>

using Case = DeletionOperationContext::Case;

namespace {

// The kernel resolves the /proc/self/fd link, so the answer owes nothing to the path the guard was
// given. readlink writes no terminator, hence the string built from the count; a failure gives an
// empty string, which cannot match a path below the home.
std::string realPathOfDescriptor(int fd)
{
    char buffer[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

// The path with repeated and trailing separators folded away (dot components are refused anyway).
std::string collapsed(const std::string& path)
{
    std::string out;
    for (const char c : path) {
        // The first separator of a run is kept: "/h//.cache/" leaves the loop as "/h/.cache/" and
        // loses its tail below.
        if (c == '/' && !out.empty() && out.back() == '/')
            continue;
        out.push_back(c);
    }
    // The size test keeps a lone "/" from being emptied.
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

// The separator test keeps "/h/.cachex" from counting as inside "/h/.cache", and the size test
// refuses the root itself: with a root of 9 characters a path needs at least 11.
bool strictlyInside(const std::string& path, const std::string& root)
{
    return path.size() > root.size() + 1 && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/';
}

// A tree with the allowed folders of seven contexts (the caches, logs, support and localized
// personal folders of this system among them), siblings that differ only in case or composition,
// links at several depths pointing inside and outside, and a folder outside them all.
void buildTree(FixtureHome& f)
{
    f.fileWithContents("home/.config/user-dirs.dirs", "XDG_VIDEOS_DIR=\"$HOME/Vid\xc3\xa9os\"\n");
    f.file("home/.cache/a/x");
    f.file("home/.cache/b");
    f.file("home/.Cache/a/x");
    f.file("home/.CACHE/a/x");
    // Link targets are relative to the folder that holds the link: two steps up from home/.cache
    // is the fixture root.
    f.symlink("home/.cache/ln-out", "../../outside");
    // This one leads back to the home, so following .cache/a/ln-up/.codex would leave the cache
    // folder without any "..".
    f.symlink("home/.cache/a/ln-up", "../..");
    f.symlink("home/ln-lib", ".cache");
    f.file(QStringLiteral("home/Projets/Caf\u00e9/x"));
    // Looks like the folder above, but its accent is a separate combining character, so the name
    // has other bytes and is another folder.
    f.file(QStringLiteral("home/Projets/Cafe\u0301/x"));
    f.symlink(QStringLiteral("home/Projets/Caf\u00e9/ln-out"), "../../../outside");
    f.file("home/.codex/sessions/2025/01/05/f");
    f.file("home/.codex/SESSIONS/2025/01/05/f");
    f.symlink("home/.codex/sessions/2025/ln", "../../../../outside");
    f.file("home/.config/Foo/x");
    f.file("home/.config/foo/x");
    f.file("home/.local/share/Foo/x");
    f.folder("home/.Foo");
    f.file("home/.foo");
    f.file("home/.local/state/app/logs/x");
    f.file("home/.local/state/app/Logs/x");
    f.file("home/.local/state/app/settings");
    f.symlink("home/.local/state/app/ln", "../../../../outside");
    f.file(QStringLiteral("home/Vid\u00e9os/clip"));
    f.file("home/Videos/clip");
    f.symlink(QStringLiteral("home/Vid\u00e9os/ln"), "../outside/x");
    f.file("outside/a/x");
    f.file("outside/x");
}

// Words for swaps and insertions: names from the tree, the same names in other case or
// composition, and ".", ".." and the empty word, which only doubles a separator.
const std::vector<QString>& vocabulary()
{
    static const std::vector<QString> words = {
        ".cache", ".Cache", ".CACHE", "a", "b", "x", "f", "ln-out", "ln-up", "ln-lib", "ln", ".", "..", "",
        "Projets", QStringLiteral("Caf\u00e9"), QStringLiteral("Cafe\u0301"), QStringLiteral("CAF\u00c9"), ".codex",
        "sessions", "SESSIONS", "2025", "01", "05", ".config", "Foo", "foo", ".Foo", ".foo", "outside", "home", "HOME",
        ".local", "share", "state", "app", "logs", "Logs", "settings", QStringLiteral("Vid\u00e9os"),
        QStringLiteral("Vide\u0301os"), "Videos", "clip",
    };
    return words;
}

// Paths through the tree that the contexts admit, as the starting points of random variations.
const std::vector<QStringList>& templates()
{
    static const std::vector<QStringList> paths = {
        {".cache", "a", "x"},
        {".cache", "b"},
        {"Projets", QStringLiteral("Caf\u00e9"), "x"},
        {".codex", "sessions", "2025", "01", "05", "f"},
        {".config", "Foo", "x"},
        {".local", "share", "Foo"},
        {".Foo"},
        {".local", "state", "app", "logs", "x"},
        {QStringLiteral("Vid\u00e9os"), "clip"},
    };
    return paths;
}

// Four of nine draws may change the word, the rest return it as it is. Form D splits the accent
// off, so a composed name turns into its decomposed sibling.
QString variant(const QString& word, std::mt19937& random)
{
    switch (random() % 9) {
    case 0: return word.toUpper();
    case 1: return word.toLower();
    case 2: return word.normalized(QString::NormalizationForm_D);
    case 3: return vocabulary()[random() % vocabulary().size()];
    default: return word;
    }
}

// A template with its components varied, links and dot components slipped in, and random
// separators; sometimes cut short or started outside the home folder.
std::string randomPath(const FileURL& fixtureRoot, const FileURL& home, std::mt19937& random)
{
    const QStringList& base = templates()[random() % templates().size()];
    // One path in ten starts at the fixture root, from where an inserted "home" can still lead
    // back in.
    std::string path = random() % 10 == 0 ? fixtureRoot.native() : home.native();
    // A cut keeps between one and all components, so the path never shrinks to its starting
    // folder: three components give 1, 2 or 3.
    const qsizetype length = random() % 6 == 0 ? qsizetype(1 + random() % base.size()) : base.size();
    for (qsizetype i = 0; i < length; ++i) {
        if (random() % 8 == 0) {
            path += "/";
            path += QFile::encodeName(vocabulary()[random() % vocabulary().size()]).toStdString();
        }
        path += random() % 5 == 0 ? "//" : "/";
        path += QFile::encodeName(random() % 3 == 0 ? variant(base[i], random) : base[i]).toStdString();
    }
    if (random() % 5 == 0)
        path += "/";
    return path;
}

} // namespace

TEST(SafetyGuardProperty, NoPathResolvesOutsideTheContextsAllowedRoots)
{
    FixtureHome fixture(FixtureHome::Placement::besideExecutable);
    if (PolicyAcceptedFolder::liesInSystemFolder(fixture.path()))
        GTEST_SKIP() << "the test program lies in a system folder";
    buildTree(fixture);
    const FileURL home = fixture.url("home");
    const std::vector<SafetyPolicyGuard> guards = {
        SafetyPolicyGuard(DeletionOperationContext::of(Case::appCache), home, FileURL::fromPath("/"), {}),
        SafetyPolicyGuard(DeletionOperationContext::projectArtifact({home.appending(QStringLiteral("Projets/Caf\u00e9"))}),
                          home, FileURL::fromPath("/"), {}),
        SafetyPolicyGuard(DeletionOperationContext::of(Case::aiAgentData), home, FileURL::fromPath("/"), {}),
        SafetyPolicyGuard(DeletionOperationContext::cliToolLeftover("Foo"), home, FileURL::fromPath("/"), {}),
        SafetyPolicyGuard(DeletionOperationContext::of(Case::appLog), home, FileURL::fromPath("/"), {}),
        SafetyPolicyGuard(DeletionOperationContext::of(Case::personalFile), home, FileURL::fromPath("/"), {}),
        SafetyPolicyGuard(DeletionOperationContext::appUninstall(std::nullopt), home, FileURL::fromPath("/"), {}),
    };

    // The standard fixes this generator's output for a given seed, and plain remainders are used
    // on it, so a failing path comes up again on the next run.
    std::mt19937 random(0x5afe);
    int admitted = 0;
    std::set<int> admittingGuards;
    for (int trial = 0; trial < 2000; ++trial) {
        const std::string path = randomPath(fixture.url(), home, random);
        const FileURL url = FileURL::fromNative(path);

        for (const SafetyPolicyGuard& guard : guards) {
            std::optional<ValidatedLocation> location;
            try {
                location = guard.resolve(url);
            } catch (const SafetyViolationError&) {
                // A refusal is a correct answer for any random path; only what gets admitted is
                // examined.
                continue;
            }
            if (!location)
                continue;
            ++admitted;
            // The index comes from the address inside the vector, so the loop variable must stay a
            // reference.
            admittingGuards.insert(int(&guard - guards.data()));
            // Only the parent is looked up, since the last component may not exist. The location
            // still owns the descriptor here.
            const std::string reached = realPathOfDescriptor(location->parentFD()) + "/" + location->name();
            // Had .cache/ln-out/a been followed, the kernel would name outside/a and the two
            // strings would differ.
            ASSERT_EQ(reached, collapsed(path)) << "a link was followed on the way to " << path;
            bool inside = false;
            const auto roots = guard.rules().allowedRoots(guard.context());
            for (const FileURL& root : *roots)
                inside = inside || strictlyInside(reached, root.native());
            // The tool's own dot-folder lies directly in the home, inside no root, and is admitted
            // as a whole; .foo, which differs only in case, must not be.
            if (guard.context().kind == Case::cliToolLeftover)
                inside = inside || reached == home.native() + "/.Foo";
            ASSERT_TRUE(inside) << path << " resolved outside the allowed roots";
        }
    }
    // Counted per guard and path, so one path that two guards admit counts twice.
    EXPECT_GT(admitted, 200) << "the generated paths should reach the allowed folders often";
    EXPECT_EQ(admittingGuards.size(), guards.size()) << "every context should admit some of them";
}
