#include "NimbraCore/Platform/Packages/AptAutoRemoval.h"

#include "NimbraCore/Platform/Processes/ProcessRunner.h"

#include "TestSupport/FixtureHome.h"

#include <gtest/gtest.h>

namespace {

// One installed package's stanza of dpkg's status.
QByteArray installedStanza(const char* name, const char* fields = "", const char* architecture = "amd64")
{
    const QByteArray size = QByteArray(fields).contains("Installed-Size") ? "" : "Installed-Size: 100\n";
    return QByteArray("Package: ") + name + "\nStatus: install ok installed\nArchitecture: " + architecture
        + "\nVersion: 1.0-1\n" + size + fields + "\n";
}

AptAutoRemoval removalOf(const QByteArray& status, const QByteArray& extendedStates,
                         AptAutoRemoveSettings settings = {})
{
    QStringList warnings;
    auto packages = DpkgDatabase::parseStatus(status, warnings);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
    return AptAutoRemoval({std::move(packages), AptExtendedStates::parseAutoInstalled(extendedStates, "amd64"),
                           std::move(settings), {}});
}

QByteArray autoMarks(std::initializer_list<const char*> names)
{
    QByteArray text;
    for (const char* name : names)
        text += QByteArray("Package: ") + name + "\nArchitecture: amd64\nAuto-Installed: 1\n\n";
    return text;
}

QStringList aptNamesOf(const std::vector<AptAutoRemoval::Package>& packages)
{
    QStringList names;
    for (const auto& package : packages)
        names << package.aptName;
    return names;
}

TEST(DebianVersion, OrdersAsDpkgDoes)
{
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    const Case cases[] = {
        {"1.0", "1.0", 0},         {"1.0", "1.0-0", 0},       {"1.0-1", "1.0-2", -1},
        {"1.10", "1.9", 1},        {"1.0~rc1", "1.0", -1},    {"1.0~~", "1.0~", -1},
        {"1:0.1", "2.0", 1},       {"0:1.0", "1.0", 0},       {"1.0a", "1.0+", -1},
        {"1.0", "1.0a", -1},       {"2.30-1+deb12u1", "2.30-1", 1}, {"007", "7", 0},
    };
    for (const Case& c : cases) {
        const int order = DebianVersion::compare(QString::fromLatin1(c.a), QString::fromLatin1(c.b));
        EXPECT_EQ((order > 0) - (order < 0), c.order) << c.a << " vs " << c.b;
        const int reverse = DebianVersion::compare(QString::fromLatin1(c.b), QString::fromLatin1(c.a));
        EXPECT_EQ((reverse > 0) - (reverse < 0), -c.order) << c.b << " vs " << c.a;
    }
    EXPECT_TRUE(DebianVersion::satisfies(u"2.36-9", *DebianVersion::relationNamed(u">="), u"2.34"));
    EXPECT_FALSE(DebianVersion::satisfies(u"2.36-9", *DebianVersion::relationNamed(u"<<"), u"2.36"));
    EXPECT_TRUE(DebianVersion::satisfies(u"2.36", *DebianVersion::relationNamed(u"<"), u"2.36"));
    EXPECT_FALSE(DebianVersion::relationNamed(u"=>"));
}

TEST(DebianRelation, AlternativesQualifiersAndVersions)
{
    const auto groups = DebianRelation::parseField(u"libc6 (>= 2.34), python3:any, libfoo1 (= 1:2.0) | libbar, ,  Bad/Name | ok");
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(groups[0][0].name, "libc6");
    EXPECT_EQ(groups[0][0].relation, DebianVersion::Relation::laterOrEqual);
    EXPECT_EQ(groups[0][0].version, "2.34");
    EXPECT_EQ(groups[1][0].architecture, "any");
    ASSERT_EQ(groups[2].size(), 2u);
    EXPECT_EQ(groups[2][0].version, "1:2.0");
    EXPECT_EQ(groups[2][1].name, "libbar");
    // A part that names no package is dropped; its alternatives stay.
    ASSERT_EQ(groups[3].size(), 1u);
    EXPECT_EQ(groups[3][0].name, "ok");
}

TEST(AptAutoRemoveSettings, ConfigurationDumpAndAutoMarks)
{
    const auto settings = AptAutoRemoveSettings::parseDump(u"APT::NeverAutoRemove \"\";\n"
                                                           u"APT::NeverAutoRemove:: \"^firmware-linux.*\";\n"
                                                           u"APT::NeverAutoRemove:: \"^linux-image-[a-z0-9]*$\";\n"
                                                           u"APT::AutoRemove \"\";\n"
                                                           u"APT::AutoRemove::SuggestsImportant \"false\";\n"
                                                           u"APT::Install-Recommends \"1\";\n");
    EXPECT_FALSE(settings.suggestsImportant);
    EXPECT_TRUE(settings.recommendsImportant);
    EXPECT_TRUE(settings.isNeverRemoved("firmware-linux-free"));
    EXPECT_TRUE(settings.isNeverRemoved("linux-image-amd64"));
    EXPECT_FALSE(settings.isNeverRemoved("linux-image-6.1.0-9-amd64"));
    // Without apt its own defaults hold.
    const auto defaults = AptAutoRemoveSettings::read([](const ProcessRunOptions&, std::stop_token) -> ProcessOutput {
        throw std::runtime_error("no apt-config");
    });
    EXPECT_TRUE(defaults.recommendsImportant && defaults.suggestsImportant && defaults.neverAutoRemove.isEmpty());

    const auto marks = AptExtendedStates::parseAutoInstalled("Package: libfoo\nArchitecture: i386\nAuto-Installed: 1\n\n"
                                                             "Package: bar\nAuto-Installed: 1\n\n"
                                                             "Package: kept\nArchitecture: amd64\nAuto-Installed: 0\n",
                                                             "amd64");
    EXPECT_EQ(marks, (QSet<QString>{"libfoo:i386", "bar:amd64"}));
    FixtureHome root;
    int error = 0;
    EXPECT_TRUE(AptExtendedStates::readAutoInstalled(root.url(), "amd64", &error).isEmpty());
    EXPECT_EQ(error, ENOENT);
}

QStringList patternsOf(const AptAutoRemoveSettings& settings)
{
    QStringList patterns;
    for (const QRegularExpression& pattern : settings.neverAutoRemove)
        patterns << pattern.pattern();
    return patterns;
}

// apt's configuration files tell the settings apt-config reports, in apt's own language: scopes,
// lists, comments, #clear, later files over earlier ones; what this reading does not know leaves
// the answer to apt-config.
TEST(AptAutoRemoveSettings, ConfigurationFilesReadAsAptReadsThem)
{
    const QByteArray debian = "APT\n{\n  NeverAutoRemove\n  {\n\t\"^firmware-linux.*\";\n\t\"^linux-image-[a-z0-9]*$\";\n  };\n"
                              "  VersionedKernelPackages\n  {\n\t# kernels\n\t\"linux-.*\";\n  };\n};\n";
    const QByteArray kernels = "// DO NOT EDIT! File autogenerated\nAPT::NeverAutoRemove\n{\n   \"^linux-image-6\\.1\\.0-13-amd64$\";\n};\n";
    const QByteArray quotes = "Apt::AutoRemove::SuggestsImportant \"false\"; # set for small images\n"
                              "DPkg::Post-Invoke { \"rm -f /var/cache/*.deb || true # not a comment // nor this\"; };\n"
                              "APT::NeverAutoRemove:: \"^keep-me$\";\n";
    const auto read = AptAutoRemoveSettings::parseConfiguration({debian, kernels, quotes});
    ASSERT_TRUE(read);
    EXPECT_EQ(patternsOf(*read), (QStringList{"^firmware-linux.*", "^linux-image-[a-z0-9]*$", "^linux-image-6\\.1\\.0-13-amd64$",
                                              "^keep-me$"}));
    EXPECT_FALSE(read->suggestsImportant);
    EXPECT_TRUE(read->recommendsImportant);

    const auto cleared = AptAutoRemoveSettings::parseConfiguration(
        {debian, quotes, "#clear APT::NeverAutoRemove;\nAPT { AutoRemove { RecommendsImportant \"no\"; }; };\n#clear APT::AutoRemove::SuggestsImportant;\n"});
    ASSERT_TRUE(cleared);
    EXPECT_TRUE(cleared->neverAutoRemove.isEmpty());
    EXPECT_FALSE(cleared->recommendsImportant);
    EXPECT_TRUE(cleared->suggestsImportant);

    for (const char* unknown : {"#include \"/etc/apt/more.conf\";\n", "/* a comment */\n", "Dir::Etc \"/srv/apt\";\n",
                                "Dir { Etc::Parts \"parts\"; };\n", "APT::AutoRemove::SuggestsImportant false;\n",
                                "APT { NeverAutoRemove { \"open\";\n", "APT::NeverAutoRemove;\n", "{ \"x\"; };\n"})
        EXPECT_FALSE(AptAutoRemoveSettings::parseConfiguration({debian, QByteArray(unknown)})) << unknown;
}

// This machine's files give apt-config's answer whenever they give one.
TEST(AptAutoRemoveSettings, ThisMachinesFilesGiveWhatAptConfigReports)
{
    const auto fromFiles = AptAutoRemoveSettings::readConfiguration(FileURL::fromNative("/"));
    bool ran = false;
    const auto reported = AptAutoRemoveSettings::read([&](const ProcessRunOptions& options, std::stop_token stop) {
        ProcessOutput output = ProcessRunner::live()(options, std::move(stop));
        ran = output.exitCode == 0;
        return output;
    });
    if (!fromFiles || !ran)
        GTEST_SKIP() << "this machine's apt configuration is for apt-config alone, or apt-config did not run";
    EXPECT_EQ(patternsOf(*fromFiles), patternsOf(reported));
    EXPECT_EQ(fromFiles->recommendsImportant, reported.recommendsImportant);
    EXPECT_EQ(fromFiles->suggestsImportant, reported.suggestsImportant);
}

// What an application alone pulled in goes with it; what a package installed by hand or another
// kept package also needs stays, and so does what nothing needed before.
TEST(AptAutoRemoval, OnlyWhatTheApplicationAloneKeptGoes)
{
    const QByteArray status = installedStanza("player", "Depends: libplayer1 (>= 1.0), libshared, libmanual\nRecommends: player-plugins\n")
        + installedStanza("libplayer1", "Depends: libcodec | libcodec-alt\nInstalled-Size: 2048\n")
        + installedStanza("libcodec") + installedStanza("libcodec-alt")
        + installedStanza("player-plugins", "Depends: audio-backend\nSuggests: player-extras\n")
        + installedStanza("pulse", "Provides: audio-backend (= 2.0)\n")
        + installedStanza("player-extras")
        + installedStanza("libshared") + installedStanza("libmanual")
        + installedStanza("editor", "Depends: libshared\n")
        + installedStanza("leftover-lib")
        + installedStanza("libc6", "Priority: required\n")
        + installedStanza("firmware-linux-free");
    const QByteArray marks = autoMarks({"libplayer1", "libcodec", "libcodec-alt", "player-plugins", "pulse", "player-extras",
                                        "libshared", "leftover-lib", "libc6", "firmware-linux-free"});
    AptAutoRemoveSettings settings = AptAutoRemoveSettings::parseDump(u"APT::NeverAutoRemove:: \"^firmware-linux.*\";\n");
    const AptAutoRemoval removal = removalOf(status, marks, settings);

    const auto unneeded = removal.unneededAfterRemoving({"player"});
    // Both installed alternatives and the provider of a virtual name go; Suggests count by default.
    EXPECT_EQ(aptNamesOf(unneeded), (QStringList{"libcodec", "libcodec-alt", "libplayer1", "player-extras",
                                              "player-plugins", "pulse"}));
    EXPECT_EQ(unneeded[2].bytes, 2048 * 1024);
    EXPECT_EQ(aptNamesOf(removal.unneededNow()), QStringList{"leftover-lib"});
    EXPECT_TRUE(removal.isAutoInstalled("libshared"));
    EXPECT_FALSE(removal.isAutoInstalled("libmanual"));

    settings.suggestsImportant = false;
    const AptAutoRemoval withoutSuggests = removalOf(status, marks, settings);
    EXPECT_FALSE(aptNamesOf(withoutSuggests.unneededAfterRemoving({"player"})).contains("player-extras"));
    EXPECT_TRUE(aptNamesOf(withoutSuggests.unneededNow()).contains("player-extras"));
    EXPECT_TRUE(withoutSuggests.unneededAfterRemoving({"not-installed"}).empty());
}

TEST(AptAutoRemoval, WhatAptTakesAlongLeavesWhatOnlyItNeededUnneeded)
{
    // The launcher's package is not the program's: the program, installed by hand, needs it, so apt
    // takes the program along, and with it goes all that only the program needed.
    const QByteArray status = installedStanza("editor-runtime", "Provides: runtime-virtual\n")
        + installedStanza("editor", "Depends: editor-runtime (= 1.0-1), libterm, libshared\nRecommends: editor-clip\n")
        + installedStanza("plugin", "Pre-Depends: editor\nDepends: libplugin\n")
        + installedStanza("libterm") + installedStanza("editor-clip") + installedStanza("libplugin")
        + installedStanza("libshared") + installedStanza("other", "Depends: libshared\n")
        // Another alternative or provider that stays satisfies the group: these stay, and so does
        // what they need.
        + installedStanza("other-runtime")
        + installedStanza("viewer", "Depends: editor-runtime | other-runtime, libviewer\n") + installedStanza("libviewer")
        + installedStanza("alt-provider", "Provides: runtime-virtual\n")
        + installedStanza("shell-ext", "Depends: runtime-virtual, libext\n") + installedStanza("libext")
        // apt never takes an essential or protected package along, nor one already broken: each
        // stands on what goes, and keeps what it alone needs.
        + installedStanza("core-tool", "Essential: yes\nDepends: editor-runtime, libcore\n") + installedStanza("libcore")
        + installedStanza("guard", "Protected: yes\nDepends: editor-runtime, libguard\n") + installedStanza("libguard")
        + installedStanza("broken", "Depends: never-installed, libbroken\n") + installedStanza("libbroken")
        + installedStanza("half-broken", "Depends: editor-runtime | libshared, never-installed, libhalf\n")
        + installedStanza("libhalf");
    const QByteArray marks = autoMarks({"editor-runtime", "libterm", "editor-clip", "libplugin", "libshared", "libviewer",
                                        "libext", "libcore", "libguard", "libbroken", "libhalf"});
    const AptAutoRemoval removal = removalOf(status, marks);

    // The program and what stands on it were installed by hand: apt names them when asked, and
    // what only they needed is listed.
    EXPECT_EQ(aptNamesOf(removal.unneededAfterRemoving({"editor-runtime"})),
              (QStringList{"editor-clip", "libplugin", "libterm"}));
    // Kept, the program keeps what it needs, and so does what stands on it.
    EXPECT_TRUE(removal.unneededAfterRemoving({"editor-runtime"}, {"editor"}).empty());
    EXPECT_EQ(aptNamesOf(removal.unneededAfterRemoving({"editor"})), (QStringList{"editor-clip", "libplugin", "libterm"}));
    EXPECT_EQ(aptNamesOf(removal.unneededAfterRemoving({"other-runtime"})), QStringList{});
    EXPECT_EQ(aptNamesOf(removal.unneededAfterRemoving({"other-runtime", "editor-runtime"})),
              (QStringList{"editor-clip", "libplugin", "libterm", "libviewer"}));
    // One installed for another and taken along is listed like anything else that goes.
    const AptAutoRemoval withAutoPlugin =
        removalOf(status + installedStanza("suite", "Recommends: plugin\n"),
                  marks + autoMarks({"plugin"}));
    EXPECT_EQ(aptNamesOf(withAutoPlugin.unneededAfterRemoving({"editor-runtime"})),
              (QStringList{"editor-clip", "libplugin", "libterm", "plugin"}));
}

TEST(AptAutoRemoval, VersionsArchitecturesAndStatesDecideWhatSatisfies)
{
    const QByteArray status = installedStanza("app", "Depends: libold (>= 2.0), libvirt-name (>= 1), libi386:i386, tool, script:any\n")
        + installedStanza("libold") // 1.0-1: too old to satisfy, so nothing of app keeps it
        + installedStanza("provider", "Provides: libvirt-name\n") // unversioned: no versioned relation
        + installedStanza("libi386", "Multi-Arch: same\n", "i386") + installedStanza("libi386", "Multi-Arch: same\n")
        + installedStanza("tool", "Multi-Arch: foreign\n", "i386")
        + installedStanza("script", "Multi-Arch: allowed\n", "all")
        + "Package: gone\nStatus: deinstall ok config-files\nArchitecture: amd64\nVersion: 1\n\n"
        + installedStanza("needs-gone", "Depends: gone\n");
    const QByteArray marks = "Package: libi386\nArchitecture: i386\nAuto-Installed: 1\n\n"
                             "Package: libi386\nArchitecture: amd64\nAuto-Installed: 1\n\n"
                             "Package: tool\nArchitecture: i386\nAuto-Installed: 1\n\n"
                             "Package: script\nArchitecture: amd64\nAuto-Installed: 1\n\n"
        + autoMarks({"libold", "provider"});
    const AptAutoRemoval removal = removalOf(status, marks);
    EXPECT_EQ(removal.nativeArchitecture(), "amd64");
    EXPECT_EQ(aptNamesOf(removal.unneededNow()), (QStringList{"libi386", "libold", "provider"}));
    const auto unneeded = removal.unneededAfterRemoving({"app"});
    EXPECT_EQ(aptNamesOf(unneeded), (QStringList{"libi386:i386", "script", "tool:i386"}));
    EXPECT_EQ(unneeded[0].listName, "libi386:i386");
}

} // namespace
