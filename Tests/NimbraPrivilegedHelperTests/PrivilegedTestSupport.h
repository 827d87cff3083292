#pragma once

#include "TestSupport/FixtureHome.h"

#include "NimbraCore/Platform/Files/Identity/ItemIdentityReading.h"
#include "NimbraCore/Platform/Processes/ProcessRunner.h"
#include "NimbraCore/Uninstaller/PrivilegedPlan/PrivilegedRunFolder.h"
#include "NimbraCore/Uninstaller/PrivilegedPlan/PrivilegedUninstallManifest.h"
#include "NimbraPrivilegedHelper/PrivilegedRemovalHelper.h"
#include "NimbraPrivilegedHelper/PrivilegedTargetRemover.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

// The tools the root side runs, answered by the test: the first rule whose program and leading
// arguments match answers; without one, a tool succeeds silently. Every call is kept. Any thread.
class FakeRootTools {
public:
    using Answer = std::function<ProcessOutput(const ProcessRunOptions&)>;

    void on(const std::string& program, std::vector<std::string> leading, Answer answer)
    {
        const std::lock_guard lock(mutex_);
        rules_.push_back({program, std::move(leading), std::move(answer)});
    }
    void on(const std::string& program, std::vector<std::string> leading, ProcessOutput output)
    {
        on(program, std::move(leading), [output](const ProcessRunOptions&) { return output; });
    }

    // Forgets every rule and call.
    void reset()
    {
        const std::lock_guard lock(mutex_);
        rules_.clear();
        calls_.clear();
    }

    [[nodiscard]] ProcessRunFunction function()
    {
        return [this](const ProcessRunOptions& options, std::stop_token) { return answer(options); };
    }

    // One text per call: the program's name and its arguments ("systemctl disable --now -- a.service").
    [[nodiscard]] std::vector<std::string> commandLines() const
    {
        const std::lock_guard lock(mutex_);
        std::vector<std::string> lines;
        for (const ProcessRunOptions& call : calls_) {
            std::string line = call.executableURL.lastComponentNative();
            for (const std::string& argument : call.arguments)
                line += ' ' + argument;
            lines.push_back(line);
        }
        return lines;
    }
    [[nodiscard]] std::vector<ProcessRunOptions> calls() const
    {
        const std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    struct Rule {
        std::string program;
        std::vector<std::string> leading;
        Answer answer;
    };

    ProcessOutput answer(const ProcessRunOptions& options)
    {
        Answer found;
        {
            const std::lock_guard lock(mutex_);
            calls_.push_back(options);
            for (const Rule& rule : rules_) {
                const auto& arguments = options.arguments;
                if (options.executableURL.native() == rule.program && arguments.size() >= rule.leading.size()
                    && std::equal(rule.leading.begin(), rule.leading.end(), arguments.begin())) {
                    found = rule.answer;
                    break;
                }
            }
        }
        if (found)
            return found(options);
        return {};
    }

    mutable std::mutex mutex_;
    std::vector<Rule> rules_;
    std::vector<ProcessRunOptions> calls_;
};

// A system root in a fixture ("root/" with the places of administrator removal, mode 0755, and an
// empty dpkg status: no package is installed), the user's temporary folder beside it ("tmp/") and room for things outside
// the root ("outside/"). The helper runs as the test user, which stands in for root as the owner of
// the system folders.
class PrivilegedHelperTest : public ::testing::Test {
public:
    struct Run {
        int status = -1;
        std::string out;
        std::string err;
    };

    PrivilegedHelperTest()
    {
        for (const char* place : {"etc/systemd/system", "etc/systemd/user", "etc/xdg/autostart",
                                  "usr/local/share/applications", "usr/local/bin", "opt", "var/lib/snapd/desktop/applications"})
            systemFolder(place);
        fixture.folder("tmp");
        fixture.folder("outside");
        // dpkg's status, which the helper reads for the packages of the base system: none here.
        fixture.fileWithContents("root/var/lib/dpkg/status", "");
    }

    [[nodiscard]] FileURL root() const { return fixture.url("root"); }
    [[nodiscard]] FileURL system(const QString& relative) const { return fixture.url("root/" + relative); }
    [[nodiscard]] std::string systemPath(const QString& relative) const { return system(relative).native(); }

    // A folder below the root, every folder on the way with mode 0755.
    void systemFolder(const QString& relative)
    {
        fixture.folder("root/" + relative);
        QString path = "root";
        fixture.setMode(path, 0755);
        for (const QString& piece : relative.split('/')) {
            path += '/' + piece;
            fixture.setMode(path, 0755);
        }
    }

    // A file below the root with this mode, every folder on the way with mode 0755.
    FileURL systemFile(const QString& relative, const std::string& contents, mode_t mode)
    {
        systemFolder(relative.section('/', 0, -2));
        const FileURL file = fixture.fileWithContents("root/" + relative, contents);
        fixture.setMode("root/" + relative, mode);
        return file;
    }

    struct Installed {
        Installed(std::string name, std::string source = {}, std::string priority = "optional")
            : name(std::move(name)), source(std::move(source)), priority(std::move(priority))
        {
        }

        std::string name;
        std::string source; // the source package it was built from; empty when it is its own name
        std::string priority;
    };
    // dpkg's status recording these packages as installed, for amd64, and dpkg itself.
    void recordInstalled(const std::vector<Installed>& packages)
    {
        std::vector<RecordedPackage> recorded;
        for (const Installed& package : packages)
            recorded.push_back({.name = package.name, .priority = package.priority, .source = package.source});
        recordPackages(recorded);
    }

    // A package as dpkg records it.
    struct RecordedPackage {
        std::string name;
        std::vector<std::string> files; // its file list: absolute paths as the system names them
        std::string state = "installed"; // the last word of Status ("config-files" ...)
        std::string architecture = "amd64";
        std::string priority = "optional";
        std::string source;              // the source package it was built from; empty when it is its own name
        std::string multiArch;           // "same" for one installable for several architectures at once
        std::string fields;              // further fields, each with its "\n" ("Essential: yes\n")
        std::vector<std::string> conffiles;
        std::map<std::string, std::string> scripts; // maintainer scripts by name ("postinst")
    };
    // A diversion dpkg records: the path diverted, where to, and the package (":" for one the
    // administrator made).
    struct Diversion {
        std::string from;
        std::string to;
        std::string package;
    };
    // dpkg's database below the root, as dpkg writes it: its status recording dpkg itself (amd64,
    // required) and these packages, each one's file list and maintainer scripts in info/, and its
    // diversions. Replaces what was recorded before.
    void recordPackages(const std::vector<RecordedPackage>& packages, const std::vector<Diversion>& diversions = {})
    {
        std::string status = "Package: dpkg\nStatus: install ok installed\nPriority: required\nArchitecture: amd64\nVersion: 1.21\n\n";
        std::filesystem::remove_all(systemPath("var/lib/dpkg/info"));
        systemFolder("var/lib/dpkg/info");
        for (const RecordedPackage& package : packages) {
            const std::string want = package.state == "config-files" ? "deinstall" : "install";
            status += "Package: " + package.name + "\nStatus: " + want + " ok " + package.state + "\nPriority: " + package.priority
                + "\nArchitecture: " + package.architecture + '\n'
                + (package.multiArch.empty() ? std::string() : "Multi-Arch: " + package.multiArch + '\n')
                + (package.source.empty() ? std::string() : "Source: " + package.source + '\n') + package.fields + "Version: 1\n";
            if (!package.conffiles.empty()) {
                status += "Conffiles:\n";
                for (const std::string& conffile : package.conffiles)
                    status += ' ' + conffile + " 0123456789abcdef0123456789abcdef\n";
            }
            status += '\n';
            const std::string listName = package.multiArch == "same" ? package.name + ':' + package.architecture : package.name;
            std::string list;
            for (const std::string& file : package.files)
                list += file + '\n';
            systemFile(QString::fromStdString("var/lib/dpkg/info/" + listName + ".list"), list, 0644);
            for (const auto& [name, text] : package.scripts)
                systemFile(QString::fromStdString("var/lib/dpkg/info/" + listName + '.' + name), text, 0755);
        }
        systemFile("var/lib/dpkg/status", status, 0644);
        std::string diverted;
        for (const Diversion& diversion : diversions)
            diverted += diversion.from + '\n' + diversion.to + '\n' + diversion.package + '\n';
        systemFile("var/lib/dpkg/diversions", diverted, 0644);
    }

    // The identity field of an entry below the root as the search records it now: "none" when it
    // is missing.
    [[nodiscard]] std::string identityOf(const QString& relative) const
    {
        return *PrivilegedUninstallManifest::identityField(ItemIdentityReading::ofEntry(system(relative)));
    }

    // A REMOVE line for an entry below the root, with its type, owner and identity as they are now
    // (with "none" for the identity of a part that has none).
    [[nodiscard]] std::string removeLine(int index, const QString& relative, std::optional<std::uint32_t> owner = std::nullopt,
                                         bool withIdentity = true) const
    {
        const std::string path = systemPath(relative);
        struct stat st {};
        const bool present = ::lstat(path.c_str(), &st) == 0;
        const std::string kind = present ? PrivilegedTargetRemover::kindName(st.st_mode) : "missing";
        const std::uint32_t uid = owner ? *owner : present ? st.st_uid : 0;
        return std::to_string(index) + "\tREMOVE\t" + path + '\t' + kind + '\t' + std::to_string(uid) + '\t'
            + (withIdentity ? identityOf(relative) : std::string("none")) + '\n';
    }

    [[nodiscard]] PrivilegedRemovalHelper::Environment environment()
    {
        return {root(),
                tools.function(),
                invokingUID,
                [](std::uint32_t) { return std::optional<std::string>("tester"); },
                std::uint32_t(::geteuid()),
                packageManagerHolder,
                [this](std::chrono::milliseconds interval) {
                    pauses.push_back(interval);
                    if (onPause)
                        onPause();
                },
                packageManagerWait};
    }

    // Writes the manifest into a run folder of the user's temporary folder as the user side does;
    // `tamper` may change anything before the helper starts.
    Run run(const std::string& manifest, const std::function<void(const PrivilegedRunFolder&)>& tamper = {})
    {
        PrivilegedRunFolder folder;
        EXPECT_FALSE(folder.create(fixture.url("tmp"), manifest));
        if (tamper)
            tamper(folder);
        return runWith({"--uid", std::to_string(::getuid()), "--manifest", folder.manifest().native(), "--sha256", folder.sha256()});
    }

    Run runWith(const std::vector<std::string>& arguments)
    {
        std::ostringstream out;
        std::ostringstream err;
        const int status = PrivilegedRemovalHelper(environment()).run(arguments, out, err);
        return {status, out.str(), err.str()};
    }

    // The bytes of an entry below the root with all it holds, as `du` counts them.
    [[nodiscard]] std::int64_t bytesOf(const QString& relative) const { return FixtureHome::treeBytes(system(relative)); }

    // The helper's answer without the lines that tell what each removal freed, for tests of the
    // answers alone.
    [[nodiscard]] static std::string answersOnly(const std::string& out)
    {
        std::istringstream in(out);
        std::string answers;
        for (std::string line; std::getline(in, line);) {
            if (!line.starts_with(std::string(PrivilegedUninstallManifest::freed) + '\t'))
                answers += line + '\n';
        }
        return answers;
    }

    [[nodiscard]] bool exists(const QString& relative) const
    {
        struct stat st {};
        return ::lstat(fixture.native(relative).c_str(), &st) == 0;
    }

    FixtureHome fixture;
    FakeRootTools tools;
    std::optional<std::uint32_t> invokingUID;
    // Who holds dpkg's lock as the helper looks; unset, nobody. The helper never sleeps here: each
    // pause is kept, and onPause runs in its place.
    std::function<std::optional<DpkgLock::Holder>()> packageManagerHolder;
    std::vector<std::chrono::milliseconds> pauses;
    std::function<void()> onPause;
    std::chrono::seconds packageManagerWait{600};
};
