#include "NimbraCore/Infrastructure/Preselection/InstalledWriters.h"

#include <sys/stat.h>

#include <array>

namespace {

using InstalledWriters::Writer;

struct WriterRow {
    Writer writer;
    const char* program;
    std::array<const char*, 5> debianPackages; // any of them installed vouches; unused ones null
    std::array<const char*, 2> npmPackages;    // as npm installs them globally
};

constexpr WriterRow writerRows[] = {
    {Writer::go, "the compiler Go", {"golang-go", "golang-1.19-go", "golang-1.21-go", "golang-1.22-go", "golang-1.23-go"}, {}},
    {Writer::preCommit, "the hook manager pre-commit", {"pre-commit"}, {}},
    {Writer::zsh, "the shell zsh", {"zsh", "zsh-static"}, {}},
    {Writer::matplotlib, "the plotting library Matplotlib", {"python3-matplotlib"}, {}},
    {Writer::dmenu, "the launcher dmenu", {"suckless-tools", "dmenu"}, {}},
    {Writer::rofi, "the launcher rofi", {"rofi"}, {}},
    {Writer::midnightCommander, "the file manager Midnight Commander", {"mc"}, {}},
    // npm carries a node-gyp of its own, which builds its packages' native parts.
    {Writer::nodeGyp, "the build tool node-gyp", {"node-gyp"}, {"node-gyp", "npm"}},
    {Writer::neovim, "the editor Neovim", {"neovim"}, {}},
    {Writer::openbox, "the window manager Openbox", {"openbox"}, {}},
    {Writer::pip, "the package manager pip", {"python3-pip"}, {}},
    {Writer::fontconfig, "the font library Fontconfig", {"fontconfig", "libfontconfig1"}, {}},
    {Writer::ccache, "the compiler cache ccache", {"ccache"}, {}},
    {Writer::composer, "the package manager Composer", {"composer"}, {}},
    {Writer::rubocop, "the linter RuboCop", {"rubocop"}, {}},
};
static_assert(std::size(writerRows) == InstalledWriters::writerCount);

constexpr bool rowsInWritersOrder()
{
    for (std::size_t i = 0; i < std::size(writerRows); ++i) {
        if (std::size_t(writerRows[i].writer) != i)
            return false;
    }
    return true;
}
static_assert(rowsInWritersOrder(), "program() finds a writer's row by its number");

} // namespace

QSet<QString> InstalledWriters::npmPackages(const FileURL& systemRoot)
{
    QSet<QString> found;
    for (const WriterRow& row : writerRows) {
        for (const char* package : row.npmPackages) {
            if (!package)
                continue;
            for (const char* folder : {"usr/lib/node_modules", "usr/local/lib/node_modules"}) {
                const std::string manifest =
                    systemRoot.appendingNative(folder).appendingNative(package).appendingNative("package.json").native();
                struct stat st {};
                if (::stat(manifest.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                    found.insert(QLatin1String(package));
            }
        }
    }
    return found;
}

InstalledWriters::Set InstalledWriters::all()
{
    return Set().set();
}

InstalledWriters::Set InstalledWriters::among(const QSet<QString>& debianPackages, const QSet<QString>& npmInstalled)
{
    Set installed;
    for (const WriterRow& row : writerRows) {
        bool any = false;
        for (const char* package : row.debianPackages)
            any = any || (package && debianPackages.contains(QLatin1String(package)));
        for (const char* package : row.npmPackages)
            any = any || (package && npmInstalled.contains(QLatin1String(package)));
        installed.set(std::size_t(row.writer), any);
    }
    return installed;
}

QSet<QString> InstalledWriters::debianPackageNames()
{
    QSet<QString> names;
    for (const WriterRow& row : writerRows) {
        for (const char* package : row.debianPackages) {
            if (package)
                names.insert(QLatin1String(package));
        }
    }
    return names;
}

const char* InstalledWriters::program(Writer writer)
{
    return writerRows[std::size_t(writer)].program;
}

QStringList InstalledWriters::programs()
{
    QStringList all;
    for (const WriterRow& row : writerRows)
        all.append(QString::fromLatin1(row.program));
    return all;
}
