/*
 * Checks how the files of a removed package are recovered from the .deb archives in apt's cache.
 * One test parses md5sums text, one picks an archive by the removals on record, and two ask
 * dpkg-deb for the path list or for file contents. Those two replace the process runner with a
 * function that records the call and plays back an outcome, so no real archive or tool is needed.
 * In their tables a missing result means nothing could be learned, while an empty one is a real
 * answer.
 */
#include "NimbraCore/Platform/Packages/AptCachedArchiveReader.h"

#include "NimbraCore/Platform/Processes/ProcessRunnerError.h"
#include "NimbraCore/Models/Scanning/CancellationError.h"

#include "NimbraCoreTests/Platform/Packages/TarTestSupport.h"
#include "TestSupport/FixtureHome.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

namespace {

// The warning a case expects, which names the archive and then says `expected`; none without one.
void expectArchiveWarning(const QStringList& warnings, const FileURL& archive, const char* expected, const char* name)
{
    // A null `expected` demands that there is no warning at all, so a case can't gain one
    // unnoticed.
    if (!expected) {
        EXPECT_TRUE(warnings.isEmpty()) << name << ": " << warnings.join(u'|').toStdString();
        return;
    }
    // ASSERT_EQ returns from this helper only, which protects warnings[0] below; the calling test
    // goes on with its next case.
    ASSERT_EQ(warnings.size(), 1) << name;
    EXPECT_TRUE(warnings[0].startsWith("Cannot read " + archive.path() + ": ")) << warnings[0].toStdString();
    EXPECT_TRUE(warnings[0].contains(QString::fromLatin1(expected))) << warnings[0].toStdString();
}

TEST(AptCachedArchiveReader, ReadsEveryPathOfAnMd5sumsListAndNothingElse)
{
    // A line counts when it has 32 hex digits, two spaces and a path. Upper case digits pass, the
    // carriage return is cut off, spaces inside a path stay as they are, and a leading slash is
    // removed. One space, 31 digits, a letter that is not hex, or an empty path each drop the line
    // without stopping the ones after it.
    const QString text = QStringLiteral("dda8bbf2c350e13f161f30dd70d864e6  usr/bin/geany\n"
                                         "707685b5950a2a97f8f31ffe2c065956  usr/share/applications/geany.desktop\r\n"
                                         "0123456789ABCDEF0123456789abcdef  usr/share/doc/geany/a file with  spaces\n"
                                         "dda8bbf2c350e13f161f30dd70d864e6 usr/bin/one-space\n"
                                         "dda8bbf2c350e13f161f30dd70d864e  usr/bin/short-sum\n"
                                         "zzzzbbf2c350e13f161f30dd70d864e6  usr/bin/not-hex\n"
                                         "dda8bbf2c350e13f161f30dd70d864e6  \n"
                                         "dda8bbf2c350e13f161f30dd70d864e6  /usr/games/slashed\n"
                                         "\n"
                                         "garbage");
    EXPECT_EQ(AptCachedArchiveReader::parseMd5sums(text),
              (QStringList{"usr/bin/geany", "usr/share/applications/geany.desktop",
                           "usr/share/doc/geany/a file with  spaces", "usr/games/slashed"}));
}

// Only an archive of a version the history records counts, the newest of them first; names that
// are no archive of apt's, and entries that are no regular file, are passed over.
TEST(AptCachedArchiveReader, FindsTheArchiveOfTheNewestRemovedVersion)
{
    using Removal = DpkgHistory::Removal;
    FixtureHome root;
    const QString cache = QStringLiteral("var/cache/apt/archives/");
    for (const char* name : {"geany_1.38-1_amd64.deb", "geany_1.38-1_i386.deb", "geany_1.39-1_amd64.deb",
                             "geany_1.30-1_amd64.deb", "geany_0.1_amd64.deb.part", "geany_1.38-1_amd64_x.deb",
                             "evince-common_43.1_all.deb", "lock"})
        root.file(cache + name, 10);
    // The epoch makes 1:0.9-1 newer than every 1.x version here, so this folder would be chosen
    // first if only names were compared. The colon is written %3a in the file name.
    root.folder(cache + "geany_1%3a0.9-1_amd64.deb");
    root.folder(cache + "partial");
    root.file(cache + "bison_2%3a3.8.2-1_amd64.deb", 10);
    const AptCachedArchiveReader reader(root.url(), {});
    // The versions and architectures removed; the day of a removal plays no part.
    const auto archive = [&](const char* package, std::initializer_list<std::pair<QString, QString>> removed) -> QString {
        QList<Removal> removals;
        for (const auto& [version, architecture] : removed)
            removals.append({version, architecture, {}});
        const auto url = reader.archiveOf(QString::fromLatin1(package), removals);
        return url ? url->lastComponent() : QString();
    };

    // Of the three removed versions 1:0.9-1 is the newest but has only a folder, so 1.38-1 comes
    // next, ahead of 1.30-1. It is cached for amd64 and i386, and the logged i386 decides. The
    // cached 1.39-1 is ignored because no removal names it.
    EXPECT_EQ(archive("geany", {{"1.30-1", "amd64"}, {"1.38-1", "i386"}, {"1:0.9-1", "amd64"}}), "geany_1.38-1_i386.deb")
        << "the newest version's folder is no archive; of one version the logged architecture first";
    // No arm64 archive is cached, so one of the same version for another architecture serves. The
    // version has to match, the architecture is only a preference.
    EXPECT_EQ(archive("geany", {{"1.38-1", "arm64"}}), "geany_1.38-1_amd64.deb") << "an archive of another architecture";
    EXPECT_EQ(archive("geany", {{"1.38-1", {}}}), "geany_1.38-1_amd64.deb");
    // 1.40-1 isn't cached and the nearby 1.39-1 must not stand in for it. A removal without a
    // version matches nothing.
    EXPECT_EQ(archive("geany", {{"1.40-1", "amd64"}, {{}, "amd64"}}), QString()) << "no archive of a removed version";
    EXPECT_EQ(archive("bison", {{"2:3.8.2-1", "amd64"}}), "bison_2%3a3.8.2-1_amd64.deb") << "the epoch as apt writes it";
    EXPECT_EQ(archive("evince-common", {{"43.1", "amd64"}}), "evince-common_43.1_all.deb") << "apt logs the native architecture";
    EXPECT_EQ(archive("gimp", {{"2.10", "amd64"}}), QString());
    // A cache folder that doesn't exist gives an empty list, not an exception.
    EXPECT_EQ(AptCachedArchiveReader(root.url("nowhere"), {}).archives().size(), 0u) << "no cache is no archive";
}

// dpkg-deb prints the md5sums member of the archive, and nothing else is run. An archive without
// that member installs no file; dpkg-deb missing, or a stop, tells nothing and is no problem;
// anything else that goes wrong is a warning about the archive.
TEST(AptCachedArchiveReader, AsksDpkgDebForTheListAndWarnsOnlyWhenSomethingUnexpectedHappens)
{
    // This path is only handed on as an argument to the replaced runner, so no such file has to
    // exist.
    const FileURL archive = FileURL::fromNative("/var/cache/apt/archives/geany_1.38-1_amd64.deb");
    const auto exited = [](int code, const char* out, const char* err) -> std::function<ProcessOutput()> {
        // The copies matter: the returned function runs after `exited` has returned. The two text
        // pointers stay valid because they point to string literals.
        return [=] { return ProcessOutput{code, QString::fromUtf8(out), QString::fromUtf8(err)}; };
    };
    const struct {
        const char* name;
        std::function<ProcessOutput()> tool;
        // No value means the list is unknown, an empty list means the archive is known to install
        // nothing. The missing member and the damaged archive both exit with 2, so only the error
        // text can tell these two apart.
        std::optional<QStringList> paths;
        // Null where no warning may appear. The killed case prints no error text, so its warning
        // has to carry the exit status instead.
        const char* warning;
    } cases[] = {
        {"listed", exited(0, "dda8bbf2c350e13f161f30dd70d864e6  usr/bin/geany\n", ""), QStringList{"usr/bin/geany"}, nullptr},
        {"no md5sums member",
         exited(2, "", "dpkg-deb: '/x.deb' contains no control component 'md5sums'\n"
                       "dpkg-deb: error: 1 requested control component is missing\n"),
         QStringList(), nullptr},
        {"damaged archive", exited(2, "", "dpkg-deb: error: 'x.deb' is not a Debian format archive\n"), std::nullopt,
         "is not a Debian format archive"},
        {"killed", exited(137, "", ""), std::nullopt, "status 137"},
        {"no dpkg-deb", [] () -> ProcessOutput { throw ProcessRunnerError::spawnFailed("/usr/bin/dpkg-deb", ENOENT); },
         std::nullopt, nullptr},
        {"timed out", [] () -> ProcessOutput { throw ProcessRunnerError::timedOut("/usr/bin/dpkg-deb", 30); },
         std::nullopt, "dpkg-deb"},
        {"stopped", [] () -> ProcessOutput { throw CancellationError(); }, std::nullopt, nullptr},
    };
    for (const auto& c : cases) {
        std::vector<ProcessRunOptions> runs;
        // The root doesn't exist, yet the tool is still expected at /usr/bin/dpkg-deb: its path is
        // not taken below the root.
        const AptCachedArchiveReader reader(FileURL::fromNative("/nonexistent-root"),
                                            [&](const ProcessRunOptions& options, std::stop_token) {
                                                // Recorded before the outcome is played, because
                                                // some cases throw from c.tool() and would otherwise
                                                // leave `runs` empty.
                                                runs.push_back(options);
                                                return c.tool();
                                            });
        QStringList warnings;
        // The exceptions thrown by the runner have to end inside filePaths; one that came through
        // would fail the test here.
        EXPECT_EQ(reader.filePaths(archive, {}, warnings), c.paths) << c.name;
        ASSERT_EQ(runs.size(), 1u) << c.name;
        EXPECT_EQ(runs[0].executableURL.path(), "/usr/bin/dpkg-deb");
        EXPECT_EQ(runs[0].arguments, (std::vector<std::string>{"--info", archive.native(), "md5sums"}));
        expectArchiveWarning(warnings, archive, c.warning, c.name);
    }
}

// dpkg-deb writes the archive's files as a tar stream, read only up to the chosen files: once
// they are there the tool is stopped, and how it ended then tells nothing. A stream that is no tar
// or a tool that fails before the end is a warning; dpkg-deb missing or a stop is none.
TEST(AptCachedArchiveReader, ReadsChosenFilesOutOfTheArchiveStream)
{
    using namespace TarTestSupport;
    const FileURL archive = FileURL::fromNative("/var/cache/apt/archives/sketch_1.0_all.deb");
    // Entry names begin with "./" as in the stream, while the wanted paths and the keys of the
    // result go without it. The chosen file is followed by another entry, so there is still
    // something left to read when it is complete.
    const QByteArray tree = tarEntry("./", {}, '5') + tarEntry("./usr/share/applications/sketch.desktop", "[Desktop Entry]\n")
        + tarEntry("./usr/share/doc/sketch/copyright", "text") + endMarker;
    const auto streamed = [](QByteArray bytes, int exitCode, const char* err = "") {
        return [=](const ProcessOutputSink& sink) {
            // Pieces of 100 bytes split the 512-byte tar headers: the first one is complete only
            // with the sixth call. The reader therefore has to keep its state between calls.
            for (qsizetype at = 0; at < bytes.size(); at += 100) {
                // A sink that returns false asks for a stop. The tool then ends with 143, which is
                // 128 plus signal 15, and an error text; neither may turn into a warning once the
                // files are there.
                if (!sink(QByteArrayView(bytes).sliced(at, std::min<qsizetype>(100, bytes.size() - at))))
                    return ProcessOutput{143, {}, QStringLiteral("dpkg-deb: error: tar subprocess was killed by signal (Terminated)")};
            }
            return ProcessOutput{exitCode, {}, QString::fromUtf8(err)};
        };
    };
    using Files = QHash<QString, QByteArray>;
    const struct {
        const char* name;
        QStringList wanted;
        std::function<ProcessOutput(const ProcessOutputSink&)> tool;
        // An empty map means the whole stream was read and held none of the wanted files; no value
        // means the reading itself came to nothing.
        std::optional<Files> files;
        // The failed case sends no bytes at all, so its warning must quote the tool's error text.
        // The stream of 600 z's ends with status 0, so there the content alone is the reason.
        const char* warning;
    } cases[] = {
        {"found, then stopped", {"usr/share/applications/sketch.desktop"}, streamed(tree, 0),
         Files{{"usr/share/applications/sketch.desktop", "[Desktop Entry]\n"}}, nullptr},
        {"not in the archive", {"usr/share/applications/other.desktop"}, streamed(tree, 0), Files{}, nullptr},
        {"no tar", {"usr/share/applications/sketch.desktop"}, streamed(QByteArray(600, 'z'), 0), std::nullopt,
         "no readable file tree"},
        {"failed", {"usr/share/applications/sketch.desktop"},
         streamed({}, 2, "dpkg-deb: error: 'x.deb' is not a Debian format archive\n"), std::nullopt, "not a Debian format"},
        {"no dpkg-deb", {"usr/share/applications/sketch.desktop"},
         [](const ProcessOutputSink&) -> ProcessOutput { throw ProcessRunnerError::spawnFailed("/usr/bin/dpkg-deb", ENOENT); },
         std::nullopt, nullptr},
        {"stopped", {"usr/share/applications/sketch.desktop"},
         [](const ProcessOutputSink&) -> ProcessOutput { throw CancellationError(); }, std::nullopt, nullptr},
    };
    for (const auto& c : cases) {
        std::vector<ProcessRunOptions> runs;
        // Only the streaming runner is filled in, the third argument; dataFiles takes the bytes
        // through the sink as they arrive.
        const AptCachedArchiveReader reader(FileURL::fromNative("/nonexistent-root"), {},
                                            [&](const ProcessRunOptions& options, const ProcessOutputSink& sink, std::stop_token) {
                                                runs.push_back(options);
                                                // The sink comes from the reader, so the bytes
                                                // played here go straight into its tar parsing, and
                                                // its return value decides whether the playback goes
                                                // on.
                                                return c.tool(sink);
                                            });
        QStringList warnings;
        EXPECT_EQ(reader.dataFiles(archive, c.wanted, {}, warnings), c.files) << c.name;
        // One run per case also means that a failed or stopped tool is not started again.
        ASSERT_EQ(runs.size(), 1u) << c.name;
        EXPECT_EQ(runs[0].arguments, (std::vector<std::string>{"--fsys-tarfile", archive.native()}));
        expectArchiveWarning(warnings, archive, c.warning, c.name);
    }
}

} // namespace
