#pragma once

#include "BenchmarkSize.h"

#include <fcntl.h>
#include <lz4frame.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Generates, once, the system of a Debian desktop as the Applications list reads it, below a root
// that stands for "/": dpkg's status and the file lists of its packages, the launchers, metainfo
// and configuration files they install, the files of every application package (the list measures
// them), apt's marks, configuration and downloaded lists (kept as lz4 frames, as apt keeps them when
// told to keep them compressed), and a home folder with the settings, caches and data folders the
// applications leave. Its size is that of a desktop measured on Debian 12 after installing an
// office suite, mail clients, chat, media, graphics programs, games and two desktops (2,179
// packages, 91 applications; the figures of that desktop in brackets):
//   2,190 installed packages (and a few removed with their configuration kept), 90 applications
//   with launchers shown in menus (91), an office suite of seven programs and the desktop's own
//   settings programs with a launcher per dialog among them (43 further launchers), 40 packages
//   with launchers not shown; 300,000 lines in the file lists (334,000), one of 48,000 (an icon
//   theme of 9,600 icons in five sizes; 50,000, and 9,000 icon names in all lists); 39,000 lines
//   in the lists of the application packages (39,000: median 218, tenth from the top 733, most
//   7,000), so that measuring them examines 43,000 paths (43,000); about 500 packages only one
//   application needs (553); 2.1 MB of status (2.1 MB);
//   apt's lists of 61,600 records (50 MB of text).
// Names are made up, but shaped as Debian's (lib<name><soname>, <name>-common, <name>-data,
// reverse-domain launcher ids). One regular file in four is written with its bytes, the others
// are given their length without blocks: a walk costs the same. A marker written last makes a
// finished tree be reused and a half-made one be made again. On the smallest workload
// (BenchmarkSize.h) every count is a hundredth, with at least a few applications.
class DesktopSystemFixture {
public:
    static constexpr const char* markerName = ".desktop-system-v2";

    // The root, made when it is not complete yet. Benchmarks that list it may start at once (the
    // test build runs each as a test, several in parallel): one makes it while the others wait on
    // a lock beside it, and then find it complete.
    static void ensure(const std::string& root)
    {
        const std::string marker = root + "/" + markerName;
        if (std::ifstream(marker))
            return;
        std::filesystem::create_directories(std::filesystem::path(root).parent_path());
        const MakerLock lock(root + ".lock");
        if (std::ifstream(marker))
            return;
        std::filesystem::remove_all(root);
        DesktopSystemFixture fixture(root);
        fixture.generate();
        std::ofstream(marker) << fixture.packages_.size() << " packages\n";
    }

private:
    // An exclusive lock on a file, held while it lives.
    class MakerLock {
    public:
        explicit MakerLock(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644))
        {
            if (fd_ >= 0 && ::flock(fd_, LOCK_EX) == 0)
                return;
            if (fd_ >= 0)
                ::close(fd_);
            throw std::runtime_error("cannot lock " + path);
        }
        ~MakerLock() { ::close(fd_); }
        MakerLock(const MakerLock&) = delete;
        MakerLock& operator=(const MakerLock&) = delete;

    private:
        int fd_;
    };

    struct Package {
        Package(std::string name) : name(std::move(name)) {} // NOLINT: made from a name alone

        std::string name;
        std::string version;
        std::string architecture = "amd64";
        bool multiArchSame = false;
        bool multiArchForeign = false;
        std::string source;
        std::string section = "libs";
        std::string priority = "optional";
        bool essential = false;
        bool automatic = true;
        std::string state = "installed";
        std::vector<std::string> depends;
        std::vector<std::string> recommends;
        std::vector<std::string> suggests;
        std::string provides;
        std::vector<std::string> files;     // regular files and links, absolute
        std::vector<std::string> conffiles; // below /etc
        bool filesOnDisk = false;           // an application's package: the list measures its files

        [[nodiscard]] std::string listName() const { return multiArchSame ? name + ":" + architecture : name; }
    };
    struct Launcher {
        std::string file; // below /usr/share/applications
        std::string name;
        std::string exec;
        std::string categories;
        std::string windowClass;
        bool noDisplay = false;
    };

    explicit DesktopSystemFixture(std::string root) : root_(std::move(root)) {}

    static int scaled(int full, int least = 1) { return std::max(least, BenchmarkSize::count(full)); }

    // xorshift: the same tree on every machine.
    unsigned next()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return unsigned(state_ >> 32);
    }
    int between(int low, int high) { return low + int(next() % unsigned(high - low + 1)); }

    std::string word()
    {
        static constexpr std::string_view heads[] = {"b", "c", "d", "f", "g", "k", "l", "m", "n", "p", "qu", "r",
                                                     "s", "t", "v", "z", "br", "cl", "dr", "gl", "pr", "st", "tr"};
        static constexpr std::string_view vowels[] = {"a", "e", "i", "o", "u", "ai", "ea", "io", "ou", "y"};
        std::string text;
        const int syllables = between(2, 3);
        for (int i = 0; i < syllables; ++i) {
            text += heads[next() % std::size(heads)];
            text += vowels[next() % std::size(vowels)];
        }
        if (next() % 3 == 0)
            text += "n";
        return text;
    }
    // A name no package has yet.
    std::string freshName(const std::string& prefix = {}, const std::string& suffix = {})
    {
        for (;;) {
            std::string name = prefix + word() + suffix;
            if (names_.insert(name).second)
                return name;
        }
    }
    std::string version() { return std::to_string(between(0, 12)) + "." + std::to_string(between(0, 40)) + "." +
                                   std::to_string(between(0, 9)) + "-" + std::to_string(between(1, 4)); }

    Package& add(Package package)
    {
        if (package.version.empty())
            package.version = version();
        packages_.push_back(std::move(package));
        return packages_.back();
    }

    // Some names among the packages made so far, for relations.
    std::vector<std::string> pick(size_t from, size_t to, int count)
    {
        std::vector<std::string> chosen;
        if (to <= from)
            return chosen;
        for (int i = 0; i < count; ++i) {
            const std::string& name = packages_[from + next() % (to - from)].name;
            if (std::find(chosen.begin(), chosen.end(), name) == chosen.end())
                chosen.push_back(name);
        }
        return chosen;
    }

    static std::string docFiles(std::vector<std::string>& files, const std::string& name)
    {
        files.push_back("/usr/share/doc/" + name + "/changelog.Debian.gz");
        files.push_back("/usr/share/doc/" + name + "/copyright");
        return name;
    }

    void generate()
    {
        makeBase();
        const size_t libraries = packages_.size();
        makeLibraries(scaled(920));
        const size_t tools = packages_.size();
        makeTools(scaled(420));
        makeData(scaled(160));
        const size_t hidden = packages_.size();
        makeHiddenLaunchers(scaled(40));
        makeApplications(scaled(78, 3), libraries, tools);
        makeSuite(BenchmarkSize::smallest() ? 2 : 7, libraries, tools);
        makeDesktopCore(libraries, hidden);
        makeRemoved(scaled(8));
        writeDpkg();
        writeLaunchersAndMetainfo();
        writeApplicationFiles();
        writeConfiguration();
        writeApt();
        writeHome();
    }

    // The required and important packages: the base system, each manually installed.
    void makeBase()
    {
        static constexpr std::string_view essentials[] = {"base-files", "base-passwd", "bash", "coreutils", "dash",
            "debianutils", "diffutils", "dpkg", "findutils", "grep", "gzip", "hostname", "init-system-helpers",
            "libc-bin", "login", "ncurses-bin", "perl-base", "sed", "sysvinit-utils", "tar", "util-linux"};
        for (const std::string_view name : essentials) {
            Package& package = add({std::string(name)});
            names_.insert(package.name);
            package.essential = true;
            package.priority = "required";
            package.section = "utils";
            package.automatic = false;
            package.depends = {"libc6"};
            package.files.push_back("/usr/bin/" + package.name);
            docFiles(package.files, package.name);
            for (int i = 0, count = between(5, 60); i < count; ++i)
                package.files.push_back("/usr/share/" + package.name + "/" + word() + ".txt");
        }
        Package& libc = add({"libc6"});
        names_.insert("libc6");
        libc.multiArchSame = true;
        libc.priority = "required";
        libc.source = "glibc";
        for (int i = 0; i < 300; ++i)
            libc.files.push_back("/usr/lib/x86_64-linux-gnu/" + word() + ".so");
        for (int i = 0; i < scaled(40); ++i) {
            Package& package = add({freshName()});
            package.priority = "important";
            package.section = "admin";
            package.automatic = false;
            package.depends = {"libc6"};
            package.files.push_back("/usr/bin/" + package.name);
            package.conffiles.push_back("/etc/" + package.name + "/" + package.name + ".conf");
            docFiles(package.files, package.name);
        }
    }

    // Shared libraries, most of them installable for several architectures, each needing a few of
    // those made before it.
    void makeLibraries(int count)
    {
        const size_t first = packages_.size();
        for (int i = 0; i < count; ++i) {
            const std::string stem = freshName("lib");
            const std::string soname = std::to_string(between(0, 6));
            Package package{stem + (std::isdigit(static_cast<unsigned char>(stem.back())) ? "-" : "") + soname};
            names_.insert(package.name);
            package.multiArchSame = next() % 5 != 0;
            package.source = stem.substr(3);
            package.depends = pick(first, packages_.size(), between(0, 5));
            package.depends.push_back("libc6");
            const std::string folder = "/usr/lib/x86_64-linux-gnu/";
            package.files.push_back(folder + stem + ".so." + soname);
            package.files.push_back(folder + stem + ".so." + soname + ".0." + std::to_string(between(0, 9)));
            for (int j = 0, more = next() % 6 == 0 ? between(10, 120) : between(0, 6); j < more; ++j)
                package.files.push_back(folder + stem.substr(3) + "/" + word() + ".so");
            docFiles(package.files, package.listName());
            add(std::move(package));
        }
    }

    // Programs without launchers (services, command-line tools), some with configuration below /etc
    // and units, a few installed by hand.
    void makeTools(int count)
    {
        for (int i = 0; i < count; ++i) {
            Package package{freshName()};
            package.section = next() % 2 ? "utils" : "net";
            package.automatic = next() % 4 != 0;
            package.multiArchForeign = next() % 3 == 0;
            package.depends = pick(0, packages_.size(), between(1, 8));
            const int commands = between(1, 4);
            for (int j = 0; j < commands; ++j) {
                const std::string command = j == 0 ? package.name : package.name + "-" + word();
                package.files.push_back("/usr/bin/" + command);
                package.files.push_back("/usr/share/man/man1/" + command + ".1.gz");
            }
            if (next() % 3 == 0) {
                package.conffiles.push_back("/etc/" + package.name + "/" + package.name + ".conf");
                package.conffiles.push_back("/etc/default/" + package.name);
            }
            if (next() % 5 == 0)
                package.files.push_back("/lib/systemd/system/" + package.name + ".service");
            for (int j = 0, more = between(0, 120); j < more; ++j)
                package.files.push_back("/usr/share/" + package.name + "/" + word() + "/" + word());
            docFiles(package.files, package.name);
            add(std::move(package));
        }
    }

    // Architecture-independent data: fonts, themes, icon themes, translations.
    void makeData(int count)
    {
        for (int i = 0; i < count; ++i) {
            const int kind = i % 4;
            Package package{freshName(kind == 0 ? "fonts-" : kind == 1 ? "" : kind == 2 ? "" : "", kind == 1 ? "-theme"
                                                                                              : kind == 2 ? "-icon-theme"
                                                                                                          : kind == 3 ? "-l10n" : "")};
            names_.insert(package.name);
            package.architecture = "all";
            package.section = kind == 0 ? "fonts" : "misc";
            package.multiArchForeign = true;
            // An icon theme names every icon in every size: one list of tens of thousands of lines.
            const int files = i == 2 ? (BenchmarkSize::smallest() ? 500 : 48000) : i % 23 == 0 ? between(3000, 8000) : between(10, 600);
            std::string icon;
            for (int j = 0; j < files; ++j) {
                // An icon comes in five sizes.
                if (j % 5 == 0)
                    icon = word();
                switch (kind) {
                case 0: package.files.push_back("/usr/share/fonts/truetype/" + package.name + "/" + word() + ".ttf"); break;
                case 1: package.files.push_back("/usr/share/themes/" + package.name + "/gtk-3.0/" + word() + ".css"); break;
                case 2: package.files.push_back("/usr/share/icons/" + package.name + "/" + std::to_string(16 << (j % 5)) + "x" +
                                                std::to_string(16 << (j % 5)) + "/apps/" + icon + ".png"); break;
                default: package.files.push_back("/usr/share/locale/" + word().substr(0, 2) + "/LC_MESSAGES/" + word() + ".mo");
                }
            }
            docFiles(package.files, package.name);
            add(std::move(package));
        }
    }

    // Helpers installing launchers that menus do not show (handlers of a file type, settings pages).
    void makeHiddenLaunchers(int count)
    {
        for (int i = 0; i < count; ++i) {
            Package package{freshName()};
            package.depends = pick(0, packages_.size(), between(1, 5));
            package.files.push_back("/usr/bin/" + package.name);
            const std::string id = next() % 2 ? "org.example." + package.name + ".Handler" : package.name + "-handler";
            package.files.push_back("/usr/share/applications/" + id + ".desktop");
            launchers_[package.name].push_back({id + ".desktop", word(), "/usr/bin/" + package.name + " %U", "Utility;", {}, true});
            docFiles(package.files, package.name);
            add(std::move(package));
        }
    }

    // The files of one application package: program, libraries and plugins, data, translations,
    // icons, help, documents. Most have a few hundred; a few have thousands.
    void applicationFiles(Package& package, const std::string& program, int files)
    {
        package.files.push_back("/usr/bin/" + program);
        package.files.push_back("/usr/share/man/man1/" + program + ".1.gz");
        for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
            package.files.push_back("/usr/share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/" +
                                    program + ".png");
        package.files.push_back("/usr/share/icons/hicolor/scalable/apps/" + program + ".svg");
        const int languages = files > 150 ? 30 : between(0, 20);
        for (int i = 0; i < languages; ++i)
            package.files.push_back("/usr/share/locale/" + language(i) + "/LC_MESSAGES/" + program + ".mo");
        std::vector<std::string> folders;
        for (int i = 0, count = std::max(1, files / 40); i < count; ++i)
            folders.push_back(word());
        for (int i = int(package.files.size()); i < files; ++i) {
            const std::string& folder = folders[next() % folders.size()];
            switch (next() % 6) {
            case 0: package.files.push_back("/usr/lib/" + program + "/" + folder + "/" + word() + ".so"); break;
            case 1: package.files.push_back("/usr/share/help/" + language(i % 20) + "/" + program + "/" + word() + ".page"); break;
            default: package.files.push_back("/usr/share/" + program + "/" + folder + "/" + word() + "." +
                                              (next() % 2 ? "xml" : "png"));
            }
        }
        docFiles(package.files, package.name);
        package.filesOnDisk = true;
    }

    static std::string language(int index)
    {
        static constexpr std::string_view codes[] = {"af", "ar", "ast", "be", "bg", "bn", "br", "bs", "ca", "cs", "cy", "da",
            "de", "el", "en_GB", "eo", "es", "et", "eu", "fa", "fi", "fr", "ga", "gl", "gu", "he", "hi", "hr", "hu", "id", "is",
            "it", "ja", "ka", "kk", "km", "kn", "ko", "lt", "lv", "mk", "ml", "mr", "ms", "nb", "nl", "nn", "oc", "pa", "pl",
            "pt", "pt_BR", "ro", "ru", "sk", "sl", "sr", "sv", "ta", "te", "th", "tr", "uk", "vi", "zh_CN", "zh_TW"};
        return std::string(codes[size_t(index) % std::size(codes)]);
    }

    // Most applications install a few hundred files, a few thousands: a browser or a mail client
    // with its translations and help.
    int applicationSize(int index)
    {
        if (index == 0)
            return BenchmarkSize::smallest() ? 700 : 6500;
        if (index % 20 == 0)
            return between(1500, 3500);
        if (index % 5 == 0)
            return between(400, 800);
        if (index % 2 == 0)
            return between(80, 250);
        return between(30, 150);
    }

    // Applications, each installed by hand with the data and libraries it needs; half of them come
    // with a -common or -data package of their source, and their settings, caches and data lie in
    // the home folder under the names such programs use.
    void makeApplications(int count, size_t libraries, size_t tools)
    {
        for (int i = 0; i < count; ++i) {
            const std::string program = freshName();
            Package app{program};
            app.section = i % 3 == 0 ? "graphics" : i % 3 == 1 ? "net" : "sound";
            app.automatic = i % 9 == 4; // some came with another program
            app.depends = pick(libraries, tools, between(4, 25));
            app.depends.push_back("libc6");
            app.recommends = pick(tools, packages_.size(), between(0, 2));
            app.suggests = pick(tools, packages_.size(), between(0, 2));
            // Libraries only it needs, which apt would remove with it.
            for (int j = 0, own = between(1, 10); j < own; ++j) {
                Package library{freshName("lib", std::to_string(between(0, 4)))};
                library.multiArchSame = true;
                library.depends = {"libc6"};
                library.files.push_back("/usr/lib/x86_64-linux-gnu/" + library.name + ".so.0");
                docFiles(library.files, library.listName());
                app.depends.push_back(library.name);
                add(std::move(library));
            }
            if (i % 2 == 0) {
                Package common{program + (i % 4 == 0 ? "-common" : "-data")};
                names_.insert(common.name);
                common.source = program;
                common.architecture = "all";
                common.multiArchForeign = true;
                for (int j = 0, files = between(20, 900); j < files; ++j)
                    common.files.push_back("/usr/share/" + program + "/" + word() + "/" + word() + ".dat");
                docFiles(common.files, common.name);
                app.depends.push_back(common.name);
                add(std::move(common));
            }
            if (i % 6 == 1) {
                Package plugins{program + "-plugins"};
                names_.insert(plugins.name);
                plugins.source = program;
                plugins.files.push_back("/usr/bin/" + program + "-helper"); // a program of its own
                for (int j = 0, files = between(10, 60); j < files; ++j)
                    plugins.files.push_back("/usr/lib/" + program + "/plugins/" + word() + ".so");
                docFiles(plugins.files, plugins.name);
                app.recommends.push_back(plugins.name);
                add(std::move(plugins));
            }
            const bool reverseDomain = i % 3 == 0;
            const std::string id = reverseDomain ? "org.example." + capitalized(program) : program;
            app.files.push_back("/usr/share/applications/" + id + ".desktop");
            app.files.push_back("/usr/share/metainfo/" + id + (reverseDomain ? ".metainfo.xml" : ".appdata.xml"));
            if (i % 7 == 3) {
                app.conffiles.push_back("/etc/" + program + "/" + program + "rc");
                app.conffiles.push_back("/etc/xdg/autostart/" + program + "-tray.desktop");
            }
            launchers_[program].push_back({id + ".desktop", capitalized(program), program + " %U",
                                           i % 11 == 2 ? "Network;InstantMessaging;" : "Utility;",
                                           i % 4 == 1 ? capitalized(program) : std::string(), false});
            applicationFiles(app, program, applicationSize(i));
            applications_.push_back(program);
            add(std::move(app));
        }
    }

    // An office suite: one large core package of the source without launchers, and one small
    // package per program, each with its launcher; the programs recommend each other.
    void makeSuite(int programs, size_t libraries, size_t tools)
    {
        const std::string suite = freshName();
        Package core{suite + "-core"};
        names_.insert(core.name);
        core.source = suite;
        core.depends = pick(libraries, tools, 30);
        applicationFiles(core, suite, BenchmarkSize::smallest() ? 300 : 6000);
        core.filesOnDisk = false;
        add(std::move(core));
        std::vector<std::string> members;
        for (int i = 0; i < programs; ++i) {
            Package member{suite + "-" + word()};
            names_.insert(member.name);
            member.source = suite;
            member.depends = {suite + "-core"};
            member.automatic = i > 0;
            member.files.push_back("/usr/share/applications/" + member.name + ".desktop");
            member.files.push_back("/usr/share/metainfo/org.example." + member.name + ".metainfo.xml");
            for (int j = 0, files = between(30, 200); j < files; ++j)
                member.files.push_back("/usr/lib/" + suite + "/program/" + word() + ".so");
            docFiles(member.files, member.name);
            member.filesOnDisk = true;
            launchers_[member.name].push_back({member.name + ".desktop", capitalized(member.name),
                                               suite + " --" + member.name.substr(suite.size() + 1) + " %U", "Office;", {}, false});
            members.push_back(member.name);
            applications_.push_back(member.name);
            add(std::move(member));
        }
        for (size_t i = 0; i + 1 < members.size(); ++i) {
            for (Package& package : packages_) {
                if (package.name == members[i])
                    package.recommends.push_back(members[i + 1]);
            }
        }
    }

    // The desktop's own programs (protected rows) and the task package that brought them.
    void makeDesktopCore(size_t libraries, size_t hidden)
    {
        static constexpr std::string_view core[] = {"xfce4-settings", "xfce4-panel", "thunar", "caja",
                                                    "mate-control-center"};
        Package task{"task-desktop"};
        names_.insert(task.name);
        task.automatic = false;
        task.architecture = "all";
        task.section = "tasks";
        for (size_t i = 0; i < std::size(core) && (i < 2 || !BenchmarkSize::smallest()); ++i) {
            Package package{std::string(core[i])};
            names_.insert(package.name);
            package.depends = pick(libraries, hidden, between(5, 15));
            const std::string id = i % 2 ? package.name : "org.example." + capitalized(package.name);
            package.files.push_back("/usr/share/applications/" + id + ".desktop");
            launchers_[package.name].push_back({id + ".desktop", capitalized(package.name), package.name, "Settings;", {}, false});
            // A settings program brings a launcher per dialog.
            for (int j = 0, more = between(4, 12); j < more; ++j) {
                const std::string dialog = package.name + "-" + word();
                package.files.push_back("/usr/share/applications/" + dialog + ".desktop");
                launchers_[package.name].push_back({dialog + ".desktop", capitalized(word()), package.name + " --dialog " + dialog,
                                                    "Settings;", {}, false});
            }
            applicationFiles(package, package.name, between(150, 400));
            task.depends.push_back(package.name);
            applications_.push_back(package.name);
            add(std::move(package));
        }
        for (const std::string& name : pick(hidden, packages_.size(), 15))
            task.recommends.push_back(name);
        add(std::move(task));
    }

    // Packages removed without purging: only their configuration is left.
    void makeRemoved(int count)
    {
        for (int i = 0; i < count; ++i) {
            Package& package = add({freshName()});
            package.state = "config-files";
            package.conffiles.push_back("/etc/" + package.name + "/" + package.name + ".conf");
        }
    }

    static std::string capitalized(std::string text)
    {
        if (!text.empty())
            text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
        return text;
    }

    void writeFile(const std::string& path, const std::string& bytes)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream out(path, std::ios::binary);
        out << bytes;
        if (!out)
            throw std::runtime_error("cannot write " + path);
    }

    // A file of the given length: written with its bytes one time in four, else without blocks.
    void writeSized(const std::string& path, std::int64_t length)
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            throw std::runtime_error("cannot write " + path);
        bool written = true;
        if (next() % 4 == 0) {
            const std::string bytes(size_t(length), 'x');
            written = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
        } else {
            written = ::ftruncate(fd, length) == 0;
        }
        ::close(fd);
        if (!written)
            throw std::runtime_error("cannot write " + path);
    }

    static std::string joined(const std::vector<std::string>& names, const char* separator = ", ")
    {
        std::string text;
        for (const std::string& name : names)
            text += (text.empty() ? "" : separator) + name;
        return text;
    }

    // The folders above the files, each once, and the files, as dpkg lists them.
    static std::string listText(const Package& package)
    {
        std::set<std::string> entries{"/."};
        for (const std::string& file : package.files) {
            for (size_t slash = file.find('/', 1); slash != std::string::npos; slash = file.find('/', slash + 1))
                entries.insert(file.substr(0, slash));
            entries.insert(file);
        }
        for (const std::string& file : package.conffiles) {
            for (size_t slash = file.find('/', 1); slash != std::string::npos; slash = file.find('/', slash + 1))
                entries.insert(file.substr(0, slash));
            entries.insert(file);
        }
        std::string text;
        for (const std::string& entry : entries)
            text += entry + "\n";
        return text;
    }

    std::string stanza(const Package& package)
    {
        std::int64_t kib = 4 + std::int64_t(package.files.size()) * between(2, 40);
        std::string text = "Package: " + package.name + "\nStatus: install ok " + package.state + "\nPriority: " +
                           package.priority + "\nSection: " + package.section + "\nInstalled-Size: " + std::to_string(kib) +
                           "\nMaintainer: " + capitalized(word()) + " " + capitalized(word()) + " <" + word() + "@debian.org>\n"
                           "Architecture: " + package.architecture + "\n";
        if (package.essential)
            text += "Essential: yes\n";
        if (package.multiArchSame)
            text += "Multi-Arch: same\n";
        else if (package.multiArchForeign)
            text += "Multi-Arch: foreign\n";
        if (!package.source.empty() && package.source != package.name)
            text += "Source: " + package.source + "\n";
        text += "Version: " + package.version + "\n";
        if (!package.provides.empty())
            text += "Provides: " + package.provides + "\n";
        if (!package.depends.empty()) {
            std::vector<std::string> relations;
            for (size_t i = 0; i < package.depends.size(); ++i) {
                const std::string& name = package.depends[i];
                relations.push_back(i % 4 == 1 ? name + " (>= 0.1)" : i % 7 == 3 ? name + " | " + word() : name);
            }
            text += "Depends: " + joined(relations) + "\n";
        }
        if (!package.recommends.empty())
            text += "Recommends: " + joined(package.recommends) + "\n";
        if (!package.suggests.empty())
            text += "Suggests: " + joined(package.suggests) + "\n";
        if (!package.conffiles.empty()) {
            text += "Conffiles:\n";
            for (const std::string& file : package.conffiles)
                text += " " + file + " " + std::string(32, "0123456789abcdef"[next() % 16]) + "\n";
        }
        text += "Description: " + word() + " " + word() + " " + word() + " " + word() + "\n";
        if (next() % 4 == 0)
            text += "Breaks: " + word() + " (<< 1.0)\nReplaces: " + word() + " (<< 1.0)\n";
        for (int i = 0, lines = between(6, 14); i < lines; ++i)
            text += " " + word() + " " + word() + " " + word() + " " + word() + " " + word() + " " + word() + " " + word() + "\n";
        text += "Homepage: https://" + word() + ".org/\n\n";
        return text;
    }

    void writeDpkg()
    {
        const std::string dpkg = root_ + "/var/lib/dpkg";
        std::filesystem::create_directories(dpkg + "/info");
        std::map<std::string, const Package*> byName;
        for (const Package& package : packages_)
            byName.emplace(package.name, &package);
        std::string status;
        for (const auto& [name, package] : byName) {
            status += stanza(*package);
            if (package->state != "installed")
                continue;
            writeFile(dpkg + "/info/" + package->listName() + ".list", listText(*package));
            if (!package->conffiles.empty())
                writeFile(dpkg + "/info/" + package->listName() + ".conffiles", joined(package->conffiles, "\n") + "\n");
        }
        writeFile(dpkg + "/status", status);
    }

    void writeLaunchersAndMetainfo()
    {
        for (const auto& [packageName, launchers] : launchers_) {
            for (const Launcher& launcher : launchers) {
                std::string text = "[Desktop Entry]\nVersion=1.0\nType=Application\nName=" + launcher.name +
                                   "\nGenericName=" + capitalized(word()) + " " + word() + "\nComment=" + capitalized(word()) +
                                   " " + word() + " " + word() + "\n";
                for (int i = 0; i < 30; ++i)
                    text += "Name[" + language(i) + "]=" + capitalized(word()) + "\nComment[" + language(i) + "]=" + word() +
                            " " + word() + "\n";
                text += "Exec=" + launcher.exec + "\nIcon=" + packageName + "\nTerminal=false\nCategories=" +
                        launcher.categories + "\nMimeType=application/x-" + word() + ";\n";
                if (!launcher.windowClass.empty())
                    text += "StartupWMClass=" + launcher.windowClass + "\n";
                if (launcher.noDisplay)
                    text += "NoDisplay=true\n";
                writeFile(root_ + "/usr/share/applications/" + launcher.file, text);
            }
        }
        for (const Package& package : packages_) {
            for (const std::string& file : package.files) {
                if (!file.starts_with("/usr/share/metainfo/"))
                    continue;
                std::string stem = file.substr(file.rfind('/') + 1);
                stem.resize(stem.size() - (stem.ends_with(".metainfo.xml") ? 13 : 12));
                writeFile(root_ + file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<component type=\"desktop-application\">\n"
                                        "  <id>" + stem + "</id>\n  <name>" + capitalized(package.name) +
                                        "</name>\n  <summary>" + word() + " " + word() + "</summary>\n</component>\n");
            }
        }
    }

    // Every file of the application packages, with lengths from a few hundred bytes to a few
    // hundred kilobytes; launchers and metainfo files are written above.
    void writeApplicationFiles()
    {
        std::set<std::string> folders;
        for (const Package& package : packages_) {
            if (!package.filesOnDisk)
                continue;
            for (const std::string& file : package.files) {
                const std::string path = root_ + file;
                const std::string folder = path.substr(0, path.rfind('/'));
                if (folders.insert(folder).second)
                    std::filesystem::create_directories(folder);
                if (file.starts_with("/usr/share/applications/") || file.starts_with("/usr/share/metainfo/"))
                    continue;
                writeSized(path, std::int64_t(200) << (next() % 8));
            }
        }
    }

    void writeConfiguration()
    {
        for (const Package& package : packages_) {
            for (const std::string& file : package.conffiles) {
                if (file.starts_with("/etc/xdg/autostart/"))
                    writeFile(root_ + file, "[Desktop Entry]\nType=Application\nName=" + package.name + "\nExec=" +
                                                package.name + " --tray\n");
                else
                    writeFile(root_ + file, "# " + package.name + "\n" + word() + "=" + word() + "\n");
            }
        }
        for (int i = 0; i < 60; ++i)
            writeFile(root_ + "/etc/" + word() + (i % 3 ? ".conf" : "/" + word()), "x\n");
        writeFile(root_ + "/etc/apt/apt.conf.d/01autoremove",
                  "APT\n{\n  NeverAutoRemove\n  {\n\t\"^firmware-linux.*\";\n\t\"^linux-firmware$\";\n\t\"^linux-image-[a-z0-9]*$\";\n"
                  "\t\"^linux-image-[a-z0-9]*-[a-z0-9]*$\";\n  };\n\n  VersionedKernelPackages\n  {\n\t# kernels\n\t\"linux-.*\";\n"
                  "\t\"kfreebsd-.*\";\n\t\"gnumach-.*\";\n\t# (out-of-tree) modules\n\t\".*-modules\";\n\t\".*-kernel\";\n  };\n\n"
                  "  Never-MarkAuto-Sections\n  {\n\t\"metapackages\";\n\t\"tasks\";\n  };\n\n  Move-Autobit-Sections\n  {\n"
                  "\t\"oldlibs\";\n  };\n};\n");
        writeFile(root_ + "/etc/apt/apt.conf.d/70debconf", "// Pre-configure all packages with debconf before they are installed.\n"
                                                         "DPkg::Pre-Install-Pkgs {\"/usr/sbin/dpkg-preconfigure --apt || true\";};\n");
    }

    // apt's marks, and lists of the size of bookworm's main, updates and security archives, the
    // installed packages among their records at their installed versions.
    void writeApt()
    {
        std::string states;
        for (const Package& package : packages_) {
            if (package.state == "installed" && package.automatic)
                states += "Package: " + package.name + "\nArchitecture: " +
                          (package.architecture == "all" ? std::string("amd64") : package.architecture) + "\nAuto-Installed: 1\n\n";
        }
        writeFile(root_ + "/var/lib/apt/extended_states", states);
        const std::string lists = root_ + "/var/lib/apt/lists/";
        const std::string host = "deb.example.org_debian_dists_";
        writeFile(lists + host + "bookworm_InRelease", "Origin: Debian\nLabel: Debian\nSuite: stable\nCodename: bookworm\n");
        writeFile(lists + host + "bookworm-updates_InRelease", "Origin: Debian\nSuite: stable-updates\nCodename: bookworm-updates\n");
        writeFile(lists + host + "bookworm-security_InRelease", "Origin: Debian\nSuite: stable-security\nCodename: bookworm-security\n");
        std::vector<const Package*> installed;
        for (const Package& package : packages_) {
            if (package.state == "installed")
                installed.push_back(&package);
        }
        writeFile(lists + host + "bookworm_main_binary-amd64_Packages.lz4", lz4Frame(packagesText(scaled(60000), installed)));
        writeFile(lists + host + "bookworm-updates_main_binary-amd64_Packages.lz4", lz4Frame(packagesText(scaled(100), {})));
        writeFile(lists + host + "bookworm-security_main_binary-amd64_Packages.lz4", lz4Frame(packagesText(scaled(1500), {})));
    }

    // A stanza of the size and shape of bookworm's: about 830 bytes that lz4 shrinks to about 340.
    void appendListStanza(std::string& text, const std::string& name, const std::string& version, int i)
    {
        const std::string n = std::to_string(i);
        text += "Package: " + name + "\nVersion: " + version + "\nInstalled-Size: " + std::to_string(100 + i % 9000) +
                "\nMaintainer: " + word() + " " + word() + " <" + word() + "@debian.org>\n"
                "Architecture: amd64\nDepends: libc6 (>= 2.34), lib" + word() + "0 (>= 1." + n + "), lib" + word() +
                "-dev, " + word() + " (= " + version + "), " + word() +
                "\nRecommends: default-dbus-session-bus | dbus-session-bus, fonts-dejavu-core, shared-mime-info\n"
                "Suggests: " + word() + "-doc\nMulti-Arch: foreign\nDescription: " + word() + " " + word() + " " + word() +
                " " + word() + " " + word() + "\nHomepage: https://" + word() + ".org/" + word() + "\nDescription-md5: " +
                hex(32) + "\nTag: implemented-in::c++, interface::x11, role::program, use::" + word() +
                "\nSection: utils\nPriority: optional\nFilename: pool/main/" + name.substr(0, 1) + "/" + name + "/" + name + "_" +
                version + "_amd64.deb\nSize: " + std::to_string(20000 + i * 37 % 900000) + "\nMD5sum: " + hex(32) +
                "\nSHA256: " + hex(64) + "\n\n";
    }

    std::string hex(int length)
    {
        std::string text(size_t(length), '0');
        for (char& c : text)
            c = "0123456789abcdef"[next() % 16];
        return text;
    }

    std::string packagesText(int records, const std::vector<const Package*>& installed)
    {
        std::string text;
        text.reserve(size_t(records) * 850);
        const int every = installed.empty() ? records + 1 : std::max(1, records / int(installed.size()));
        size_t next = 0;
        for (int i = 0; i < records; ++i) {
            if (i % every == 0 && next < installed.size()) {
                appendListStanza(text, installed[next]->name, installed[next]->version, i);
                ++next;
            } else {
                appendListStanza(text, "example-package-" + std::to_string(i), "1." + std::to_string(i % 50) + "-1", i);
            }
        }
        return text;
    }

    // One frame with liblz4's defaults, as apt writes it: 64 KiB blocks, each linked to the one before.
    static std::string lz4Frame(const std::string& text)
    {
        std::string frame(LZ4F_compressFrameBound(text.size(), nullptr), '\0');
        const size_t size = LZ4F_compressFrame(frame.data(), frame.size(), text.data(), text.size(), nullptr);
        if (LZ4F_isError(size))
            throw std::runtime_error("lz4 compression failed");
        frame.resize(size);
        return frame;
    }

    // The user's folders: for most applications settings and a cache named after the program (some
    // after the launcher's id), data for some, a dot-folder for a few; folders of programs that are
    // gone and of the desktop itself around them.
    void writeHome()
    {
        const std::string home = root_ + "/home";
        for (const std::string folder : {"/.config", "/.cache", "/.local/share", "/.local/state", "/.local/share/applications"})
            std::filesystem::create_directories(home + folder);
        for (size_t i = 0; i < applications_.size(); ++i) {
            const std::string& program = applications_[i];
            if (i % 5 != 4)
                fill(home + "/.config/" + program, between(2, 12));
            if (i % 3 != 2)
                fill(home + "/.cache/" + program, between(5, 60));
            if (i % 4 == 0)
                fill(home + "/.local/share/" + program, between(3, 30));
            if (i % 13 == 6)
                fill(home + "/." + program, between(3, 10));
            if (i % 17 == 8)
                writeFile(home + "/.config/" + program + "rc", "[General]\n");
        }
        for (const std::string folder : {"/.config/", "/.cache/", "/.local/share/"}) {
            for (int i = 0; i < 30; ++i)
                fill(home + folder + word(), between(1, 10));
            for (const char* shared : {"dconf", "gtk-3.0", "pulse", "fontconfig", "mime", "recently-used.xbel"})
                fill(home + folder + shared, 2);
        }
    }

    void fill(const std::string& folder, int files)
    {
        std::filesystem::create_directories(folder);
        for (int i = 0; i < files; ++i)
            writeSized(folder + "/" + word() + (i % 2 ? ".json" : ".dat"), std::int64_t(100) << (next() % 12));
    }

    std::string root_;
    std::uint64_t state_ = 0x2545f4914f6cdd1du;
    std::set<std::string> names_;
    std::vector<Package> packages_;
    std::map<std::string, std::vector<Launcher>> launchers_; // by package
    std::vector<std::string> applications_;                  // their programs or packages
};
