/*
 * Checks the lookup rules that turn a home folder into project roots, Docker disk images, Colima
 * profiles and AI model names, and that recognise running AI tools. Each file system test builds
 * its own temporary home, calls a static lookup on it and compares the whole result, so order
 * counts as much as content. Several rules recur: links are not followed, malformed names or
 * settings are passed over without an error, and a custom location goes before the default one.
 * The remaining tests need no files and feed names or snapshots straight to the functions.
 */
#include "NimbraCore/Scanners/AI/AIModelSpecs.h"
#include "NimbraCore/Scanners/Containers/ContainerRuntimeLocator.h"
#include "NimbraCore/Scanners/Containers/DockerRawLocator.h"
#include "NimbraCore/Scanners/Developer/Projects/ProjectArtifactScanner.h"
#include "TestSupport/FixtureHome.h"

#include <gtest/gtest.h>

namespace {

// Relative to the home folder; this is the settings file of the macOS application, while the Linux
// one lies under .docker/desktop.
const QString dockerSettings = "Library/Group Containers/group.com.docker/settings-store.json";

} // namespace

TEST(ProjectArtifactScanner, DefaultRootsAreRealFoldersInOrder)
{
    FixtureHome home;
    home.folder("development");
    home.folder("Documents");
    home.folder("elsewhere");
    // The link leads to a real folder, yet Desktop is left out: a root has to be a folder itself.
    // "Documents" comes before "development" although it was created later, so the order is that
    // of the scanner's own list.
    home.symlink("Desktop", home.native("elsewhere"));
    EXPECT_EQ(ProjectArtifactScanner::defaultRoots(home.url()),
              (std::vector<FileURL>{home.url("Documents"), home.url("development")}));
    FixtureHome empty;
    EXPECT_TRUE(ProjectArtifactScanner::defaultRoots(empty.url()).empty());

    FixtureHome localized;
    // The XDG entry replaces the default name: "Dokumente" is returned and the existing
    // "Documents" is not. Desktop has no entry here and keeps its usual name.
    localized.fileWithContents(".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    localized.folder("Dokumente");
    localized.folder("Documents");
    localized.folder("Desktop");
    EXPECT_EQ(ProjectArtifactScanner::defaultRoots(localized.url()),
              (std::vector<FileURL>{localized.url("Dokumente"), localized.url("Desktop")}));
}

TEST(DockerRawLocator, CustomDataFolderComesFirstWhenValid)
{
    FixtureHome home;
    home.file("Library/Containers/com.docker.docker/Data/vms/0/data/Docker.raw");
    const FileURL defaultImage = home.url(DockerRawLocator::defaultRelative);
    const FileURL custom = home.folder("moved/vms/0/data/Docker.raw"); // a folder counts as found

    struct Case {
        const char* name;
        std::string settings;
        std::optional<FileURL> expected;
    };
    // Only an absolute string under DataFolder is used. The relative "moved" would lead to the
    // custom image if it were resolved against the home folder, and the list holds a valid path
    // but no such key; both fall back to the default image, as do the number and the text that is
    // not JSON.
    const std::vector<Case> cases{
        {"absolute data folder", "{\"DataFolder\": \"" + home.native("moved") + "\"}", custom},
        {"relative data folder", "{\"DataFolder\": \"moved\"}", defaultImage},
        {"number", "{\"DataFolder\": 3}", defaultImage},
        {"top level list", "[\"" + home.native("moved") + "\"]", defaultImage},
        {"not JSON", "DataFolder=/x", defaultImage},
    };
    for (const Case& c : cases) {
        // Each pass overwrites the same settings file while both images stay in place, so the
        // settings alone decide the result.
        home.fileWithContents(dockerSettings, c.settings);
        EXPECT_EQ(DockerRawLocator::locate(home.url()), c.expected) << c.name;
    }
    FixtureHome none;
    EXPECT_EQ(DockerRawLocator::locate(none.url()), std::nullopt);
}

TEST(DockerRawLocator, TheLinuxApplicationsDiskAndSettingsAreFoundBesideTheOtherPlatforms)
{
    FixtureHome home;
    const FileURL linuxImage = home.file(".docker/desktop/vms/0/data/Docker.raw");
    EXPECT_EQ(DockerRawLocator::locate(home.url()), linuxImage);

    // Here the image lies directly in the data folder, whereas the test above has it under
    // vms/0/data; both layouts are found.
    const FileURL moved = home.file("disks/Docker.raw");
    home.fileWithContents(".docker/desktop/settings-store.json", "{\"DataFolder\": \"" + home.native("disks") + "\"}");
    // Returns the folder named in the settings, not the image inside it.
    EXPECT_EQ(DockerRawLocator::customDataFolders(home.url()), std::vector<FileURL>{home.url("disks")});
    // The image at the default place still exists, so this shows precedence and not just a
    // fallback.
    EXPECT_EQ(DockerRawLocator::locate(home.url()), moved);
}

TEST(ContainerRuntimeLocator, FindsEveryRuntimeInOrder)
{
    FixtureHome home;
    EXPECT_TRUE(ContainerRuntimeLocator::locateAll(home.url()).empty());

    home.file(DockerRawLocator::defaultRelative);
    home.file(".colima/_lima/colima-work/disk");
    // The default profile has two disks here, this one under _disks and the one in its instance
    // folder. The expected list holds only the one under _disks, so a profile appears once and
    // that place wins.
    home.file(".colima/_lima/_disks/colima/datadisk");
    home.file(".colima/_lima/colima/disk");
    using Located = ContainerRuntimeLocator::LocatedDisk;
    const std::vector<Located> expected{
        {ContainerRuntimeKind::dockerDesktop(), home.url(DockerRawLocator::defaultRelative)},
        {ContainerRuntimeKind::colima("default"), home.url(".colima/_lima/_disks/colima/datadisk")},
        {ContainerRuntimeKind::colima("work"), home.url(".colima/_lima/colima-work/disk")},
    };
    EXPECT_EQ(ContainerRuntimeLocator::locateAll(home.url()), expected);
}

TEST(ContainerRuntimeLocator, ColimaProfilesFromInstanceNames)
{
    FixtureHome home;
    // "colima-" has 7 characters, so 57 more make a context name of 64, the longest that is
    // accepted. The same name with a "q" added has 65 and is dropped.
    const QString long57(57, 'p');
    // The plain "colima" is the default profile and "colima-" followed by a name is that profile.
    // Dropped are an empty name, a name that begins with a hyphen or underscore, one with a dot or
    // a letter outside ASCII, and "colimax", which lacks the hyphen.
    for (const QString& instance : {QString("colima"), QString("colima-Dev"), QString("colima-dev"), QString("colima-x_y"),
                                    QString("colima-"), QString("colima--x"), QString("colima-a.b"),
                                    QString::fromUtf8("colima-é"), QString("colima-_x"), QString("colimax"),
                                    "colima-" + long57, "colima-" + long57 + "q"})
        home.file(".colima/_lima/" + instance + "/disk");
    // Neither of these instances counts: the first has no disk under a known name, and the disk of
    // the second is only a link to a file elsewhere.
    home.folder(".colima/_lima/colima-nodisk/basedisk");
    home.file("elsewhere/disk");
    home.symlink(".colima/_lima/colima-linked/disk", home.native("elsewhere/disk"));

    QStringList profiles;
    for (const auto& located : ContainerRuntimeLocator::locateColimaProfiles(home.url()))
        profiles << located.profile;
    // The default profile is put first and not sorted in, as it would otherwise stand between
    // "Dev" and "dev". The others follow by character code, with capitals before small letters.
    EXPECT_EQ(profiles, (QStringList{"default", "Dev", "dev", long57, "x_y"}));

    FixtureHome linked;
    linked.file("real/_lima/colima/disk");
    // A link higher up in the path is refused as well, although a valid disk lies behind it.
    linked.symlink(".colima/_lima", linked.native("real/_lima"));
    EXPECT_TRUE(ContainerRuntimeLocator::locateColimaProfiles(linked.url()).empty());
}

TEST(ContainerRuntimeLocator, LinuxPlacesOfTheDesktopImageAndTheNativeEngine)
{
    FixtureHome home;
    const FileURL linuxImage = home.file(DockerRawLocator::linuxDefaultRelative);
    EXPECT_EQ(DockerRawLocator::locate(home.url()), linuxImage);
    const FileURL moved = home.file("disks/Docker.raw");
    home.fileWithContents(".docker/desktop/settings-store.json", "{\"DataFolder\": \"" + home.native("disks") + "\"}");
    EXPECT_EQ(DockerRawLocator::locate(home.url()), moved) << "a moved data folder comes first on Linux too";

    FixtureHome system;
    EXPECT_EQ(ContainerRuntimeLocator::locateDockerEngine(system.url()), std::nullopt);
    system.file("var/run/docker.sock");
    EXPECT_EQ(ContainerRuntimeLocator::locateDockerEngine(system.url()), std::nullopt) << "a plain file is no socket";
    system.socket("run/docker.sock");
    // This folder is never created in the fixture. The socket alone proves the engine, and the
    // data folder is reported without looking for it.
    const FileURL dataRoot = system.url("var/lib/docker");
    EXPECT_EQ(ContainerRuntimeLocator::locateDockerEngine(system.url()), dataRoot);

    home.file(".colima/_lima/colima/disk");
    using Located = ContainerRuntimeLocator::LocatedDisk;
    EXPECT_EQ(ContainerRuntimeLocator::locateAll(home.url(), system.url()),
              (std::vector<Located>{{ContainerRuntimeKind::dockerDesktop(), moved},
                                    {ContainerRuntimeKind::colima("default"), home.url(".colima/_lima/colima/disk")},
                                    {ContainerRuntimeKind::dockerEngine(), dataRoot}}));
    EXPECT_EQ(ContainerRuntimeLocator::locateAll(home.url()).size(), 2u) << "no system root, no engine";
    EXPECT_EQ(ContainerRuntimeLocator::diskImageURL(ContainerRuntimeKind::dockerEngine(), home.url(), system.url()), dataRoot);
    // The engine belongs to the system and not to a home, so without a system root it has no
    // location, even when asked for by kind.
    EXPECT_EQ(ContainerRuntimeLocator::diskImageURL(ContainerRuntimeKind::dockerEngine(), home.url()), std::nullopt);
}

TEST(ContainerRuntimeLocator, ContextNameValidity)
{
    for (const char* valid : {"orbstack", "desktop-linux", "colima", "colima-work", "a", "0_x"})
        EXPECT_TRUE(ContainerRuntimeLocator::isValidContextName(valid)) << valid;
    // Refused are an empty name, a leading hyphen or underscore, a double hyphen, and characters
    // other than ASCII letters, digits, hyphen and underscore. The last entry is "é" written as
    // its two UTF-8 bytes, which is why the text is decoded with fromUtf8.
    for (const char* invalid : {"", "-x", "_x", "a--b", "a b", "a.b", "a/b", "caf\xC3\xA9"})
        EXPECT_FALSE(ContainerRuntimeLocator::isValidContextName(QString::fromUtf8(invalid))) << invalid;
    // The limit of 64 is inclusive.
    EXPECT_TRUE(ContainerRuntimeLocator::isValidContextName(QString(64, 'a')));
    EXPECT_FALSE(ContainerRuntimeLocator::isValidContextName(QString(65, 'a')));
}

TEST(AIModelSpecs, HuggingFaceDisplayNames)
{
    // The prefix is removed, or becomes a label for datasets and spaces, and only the first
    // remaining "--" turns into a slash: "spaces--user--demo--app" gives "user/demo--app". The
    // prefix is matched with case, so "Models--x" comes back unchanged, like a name without a
    // prefix.
    const std::vector<std::pair<QString, QString>> cases{
        {"models--meta-llama--Llama-3.1-8B", "meta-llama/Llama-3.1-8B"},
        {"models--gpt2", "gpt2"},
        {"datasets--squad", "dataset: squad"},
        {"spaces--user--demo--app", "space: user/demo--app"},
        {"models--", ""},
        {"Models--x", "Models--x"},
        {"version.txt", "version.txt"},
    };
    for (const auto& [name, shown] : cases)
        EXPECT_EQ(AIModelSpecs::formatHuggingFaceName(name), shown) << name.toStdString();
}

TEST(AIModelSpecs, OllamaModelNamesFromManifests)
{
    FixtureHome home;
    // The path below manifests reads as registry, namespace, model and tag. The registry is
    // dropped, and so is the namespace "library", which gives "llama3:latest"; other namespaces
    // stay, as in "user/model:Q4".
    home.file("models/manifests/registry.ollama.ai/library/llama3/latest");
    home.file("models/manifests/hf.co/user/model/Q4");
    // This entry and the two below must not show up: a hidden file, a linked tag, and a file too
    // high in the tree to have a model and a tag.
    home.file("models/manifests/hf.co/user/model/.hidden");
    home.file("elsewhere/tag");
    home.symlink("models/manifests/hf.co/user/model/linked", home.native("elsewhere/tag"));
    home.file("models/manifests/registry.ollama.ai/stray-file");
    // Sorted by the names shown; by path, hf.co would come before registry.ollama.ai. The second
    // argument limits how many names are returned, and zero gives none.
    EXPECT_EQ(AIModelSpecs::ollamaModelNames(home.url("models"), 10), (QStringList{"llama3:latest", "user/model:Q4"}));
    EXPECT_EQ(AIModelSpecs::ollamaModelNames(home.url("models"), 1), QStringList{"llama3:latest"});
    EXPECT_TRUE(AIModelSpecs::ollamaModelNames(home.url("models"), 0).isEmpty());

    // The same manifests that gave two names above give none when reached through a link.
    home.symlink("linked-models/manifests", home.native("models/manifests"));
    EXPECT_TRUE(AIModelSpecs::ollamaModelNames(home.url("linked-models"), 10).isEmpty());
}

TEST(AIModelSpecs, RunningToolRecognition)
{
    // The two helpers each fill one half of a snapshot, either an app with an optional bundle ID
    // and a name or an executable path, so that each check rests on a single kind of evidence.
    auto app = [](std::optional<QString> bundleID, QString name) {
        RunningAppsSnapshot snapshot;
        snapshot.apps.push_back({std::move(bundleID), std::move(name), std::nullopt, std::nullopt});
        return snapshot;
    };
    auto executable = [](QString path) {
        RunningAppsSnapshot snapshot;
        snapshot.executablePaths = {std::move(path)};
        return snapshot;
    };
    // The bundle ID is enough despite the unrelated name, and both ID and name are compared
    // without regard to case.
    EXPECT_TRUE(AIModelSpecs::isOllamaActive(app(QString("AI.Ollama.Ollama"), "Something")));
    EXPECT_TRUE(AIModelSpecs::isOllamaActive(app(std::nullopt, "OLLAMA")));
    EXPECT_TRUE(AIModelSpecs::isOllamaActive(executable("/usr/local/bin/ollama")));
    // The file name has to match in full, so a longer name that begins with "ollama" does not
    // count.
    EXPECT_FALSE(AIModelSpecs::isOllamaActive(executable("/usr/local/bin/ollama-runner")));
    EXPECT_FALSE(AIModelSpecs::isOllamaActive(app(QString("ai.ollama.ollama.helper"), "Helper")));

    // LM Studio accepts a longer ID that starts with its own, whereas the Ollama check just above
    // refuses a helper's ID. Its display name still has to match in full, as the "Beta" case
    // shows.
    EXPECT_TRUE(AIModelSpecs::isLMStudioActive(app(QString("ai.elementlabs.lmstudio.helper"), "x")));
    EXPECT_FALSE(AIModelSpecs::isLMStudioActive(app(QString("org.example"), "LM Studio Beta")));
    EXPECT_TRUE(AIModelSpecs::isLMStudioActive(app(std::nullopt, "LM Studio")));
    EXPECT_TRUE(AIModelSpecs::isLMStudioActive(executable("/opt/LM Studio.app/Contents/MacOS/LM Studio")));
    // On Linux the executable is called "lm-studio" and may run from a temporary mount folder, so
    // the file name decides and not the folder.
    EXPECT_TRUE(AIModelSpecs::isLMStudioActive(executable("/tmp/.mount_LM-StuAbC/lm-studio")));
}
