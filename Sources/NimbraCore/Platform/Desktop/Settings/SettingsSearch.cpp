#include "NimbraCore/Platform/Desktop/Settings/SettingsSearch.h"

#include "NimbraCore/Platform/Files/Reading/BoundedFileReader.h"
#include "NimbraCore/Platform/Files/Folders/DirectoryEntries.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using ShellStartupText::Dialect;

// Folders that hold no settings: version control's, and those an editor keeps the user's records in.
bool isLeftOutFolder(std::string_view name, SettingsSearch::Kind kind)
{
    static constexpr std::string_view unread[] = {".git", ".hg", ".svn", "node_modules", "__pycache__"};
    static constexpr std::string_view records[] = {"undo", "undodir", ".undo", "swap", "swp", ".swap", "backup", "backups",
                                                   ".backup", "sessions", "session", "view", "views", "shada", "tmp"};
    for (const std::string_view left : unread) {
        if (name == left)
            return true;
    }
    if (kind != SettingsSearch::Kind::editor)
        return false;
    for (const std::string_view left : records) {
        if (name == left)
            return true;
    }
    return false;
}

std::string_view extensionOf(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? std::string_view() : name.substr(dot + 1);
}

// The dialect a shell reads the file in; none for a file no shell reads (a picture, a manual, a
// compiled zsh file, a script of another language).
std::optional<Dialect> shellDialectOf(std::string_view name, Dialect folder)
{
    const std::string_view extension = extensionOf(name);
    if (extension.empty() || (name.front() == '.' && name.find('.', 1) == std::string_view::npos))
        return folder; // `aliases`, `.zshrc`
    if (extension == "zsh" || extension == "zsh-theme" || extension == "zshrc" || extension == "zshenv")
        return Dialect::zsh;
    if (extension == "fish")
        return Dialect::fish;
    if (extension == "csh" || extension == "tcsh" || extension == "cshrc" || extension == "tcshrc")
        return Dialect::csh;
    static constexpr std::string_view bourne[] = {"sh",  "bash", "ksh",   "bashrc",  "profile", "env",     "conf",
                                                  "inc", "rc",   "local", "aliases", "functions", "exports", "path"};
    for (const std::string_view known : bourne) {
        if (extension == known)
            return folder == Dialect::zsh ? Dialect::zsh : Dialect::bourne;
    }
    return std::nullopt;
}

enum class EditorLanguage { vim, lua };

std::optional<EditorLanguage> editorLanguageOf(std::string_view name)
{
    const std::string_view extension = extensionOf(name);
    if (extension == "vim" || name == "vimrc" || name == ".vimrc" || name == "gvimrc" || name == ".exrc")
        return EditorLanguage::vim;
    if (extension == "lua")
        return EditorLanguage::lua;
    return std::nullopt;
}

bool isIdentifierByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Whether the text holds one of the editor options that name a place as a word of its own.
bool namesAnEditorOption(std::string_view text)
{
    static constexpr std::string_view options[] = {"undodir", "udir", "viminfo", "viminfofile", "vif",       "vi",   "shada",
                                                   "shadafile", "sd", "sdf",    "directory",   "dir",      "backupdir", "bdir"};
    for (std::size_t i = 0; i < text.size();) {
        if (!isIdentifierByte(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && isIdentifierByte(text[end]))
            ++end;
        const std::string_view word = text.substr(i, end - i);
        for (const std::string_view option : options) {
            if (word == option)
                return true;
        }
        i = end;
    }
    return false;
}

// Whether the text holds `word`, in any case.
bool holdsWord(std::string_view text, std::string_view word)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i + word.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < word.size() && lower(text[i + k]) == lower(word[k]))
            ++k;
        if (k == word.size())
            return true;
    }
    return false;
}

class FolderSearch {
public:
    FolderSearch(const ShellStartupText::Variables& environment, const std::function<bool(QStringView)>& wanted,
                 const QStringList& shellWords)
        : environment_(environment), wanted_(wanted)
    {
        for (const QString& word : shellWords)
            shellWords_.push_back(word.toLower().toStdString());
    }

    SettingsSearch::Found found;

    void search(const SettingsSearch::Folder& folder)
    {
        if (budget_.exhausted)
            return;
        folder_ = &folder;
        cut_ = false;
        const QByteArray path = QFile::encodeName(folder.path);
        struct stat st {};
        if (::stat(path.constData(), &st) != 0)
            return;
        if (S_ISREG(st.st_mode)) {
            const qsizetype slash = folder.path.lastIndexOf(u'/');
            file(AT_FDCWD, folder.path, path.toStdString(), QFile::encodeName(folder.path.mid(slash + 1)).toStdString());
        } else if (S_ISDIR(st.st_mode)) {
            OwnedDescriptor descriptor(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY));
            if (descriptor && ::fstat(descriptor.get(), &st) == 0 && visited_.insert({st.st_dev, st.st_ino}).second)
                walk(descriptor.get(), folder.path, 0);
        }
        if (cut_ && !found.cutShort)
            found.cutShort = folder.path;
    }

private:
    void walk(int folderFd, const QString& path, int depth)
    {
        if (++folders_ > SettingsSearch::foldersLimit || depth > SettingsSearch::depthLimit) {
            cut_ = true;
            return;
        }
        std::vector<std::pair<std::string, unsigned char>> entries;
        std::array<char, 16384> buffer{};
        forEachDirectoryEntry(folderFd, buffer.data(), buffer.size(), [&](std::string_view name, unsigned char type) {
            if (++entries_ <= SettingsSearch::entriesLimit)
                entries.emplace_back(name, type);
        });
        if (entries_ > SettingsSearch::entriesLimit)
            cut_ = true;
        for (const auto& [name, type] : entries) {
            if (cut_)
                return;
            entry(folderFd, path, name, type, depth);
        }
    }

    void entry(int folderFd, const QString& path, const std::string& name, unsigned char type, int depth)
    {
        bool folder = type == DT_DIR;
        if (type == DT_LNK || type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(folderFd, name.c_str(), &st, 0) != 0)
                return;
            folder = S_ISDIR(st.st_mode);
        } else if (type != DT_REG && type != DT_DIR) {
            return;
        }
        const QString child = path + u'/' + QFile::decodeName(QByteArray(name.data(), qsizetype(name.size())));
        if (!folder) {
            file(folderFd, child, name, name);
            return;
        }
        if (isLeftOutFolder(name, folder_->kind))
            return;
        OwnedDescriptor descriptor(::openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY));
        struct stat st {};
        if (descriptor && ::fstat(descriptor.get(), &st) == 0 && visited_.insert({st.st_dev, st.st_ino}).second)
            walk(descriptor.get(), child, depth + 1);
    }

    // The file `opened` of the folder (or a path, with AT_FDCWD), whose own name is `name`.
    void file(int folderFd, const QString& path, const std::string& opened, const std::string& name)
    {
        std::optional<Dialect> dialect;
        std::optional<EditorLanguage> language;
        if (folder_->kind == SettingsSearch::Kind::shell)
            dialect = shellDialectOf(name, folder_->dialect);
        else
            language = editorLanguageOf(name);
        if (!dialect && !language)
            return;
        if (++files_ > SettingsSearch::filesLimit) {
            cut_ = true;
            return;
        }
        int error = 0;
        const std::optional<QByteArray> bytes = BoundedFileReader::readAt(folderFd, opened.c_str(), SettingsSearch::fileLimit,
                                                                          &error, RegularFile::Links::followed);
        if (!bytes) {
            // A history kept among the settings may grow past any settings file; anything else that
            // large may say what the search cannot read.
            if (error == EFBIG && !holdsWord(name, "hist"))
                cut_ = true;
            return;
        }
        if ((bytes_ += bytes->size()) > SettingsSearch::bytesLimit) {
            cut_ = true;
            return;
        }
        const std::string_view text(bytes->constData(), std::size_t(bytes->size()));
        if (dialect)
            shellFile(text, *bytes, *dialect, path);
        else
            editorFile(text, *bytes, *language, path);
    }

    void shellFile(std::string_view text, const QByteArray& bytes, Dialect dialect, const QString& path)
    {
        if (std::none_of(shellWords_.begin(), shellWords_.end(), [&](const std::string& word) { return holdsWord(text, word); }))
            return;
        ShellStartupText::Variables variables = environment_;
        ShellStartupText::Hooks hooks;
        hooks.budget = &budget_;
        for (ShellStartupText::Assignment& assignment : ShellStartupText::read(QString::fromUtf8(bytes), dialect, variables, hooks)) {
            if (wanted_(assignment.name))
                found.assignments.push_back(std::move(assignment));
        }
        spent(path);
    }

    void editorFile(std::string_view text, const QByteArray& bytes, EditorLanguage language, const QString& path)
    {
        if (!namesAnEditorOption(text))
            return;
        const QString contents = QString::fromUtf8(bytes);
        EditorSettingsText::Found places = language == EditorLanguage::vim
            ? EditorSettingsText::readVimScript(contents, environment_, &budget_)
            : EditorSettingsText::readLua(contents, environment_, &budget_);
        found.places.insert(found.places.end(), places.places.begin(), places.places.end());
        spent(path);
    }

    // The file whose reading spent the search's budget is named, and the search ends there.
    void spent(const QString& path)
    {
        if (!budget_.exhausted)
            return;
        cut_ = true;
        if (!found.cutShort)
            found.cutShort = path;
    }

    const ShellStartupText::Variables& environment_;
    const std::function<bool(QStringView)>& wanted_;
    std::vector<std::string> shellWords_;
    ShellStartupText::Budget budget_{SettingsSearch::outputLimit, SettingsSearch::commandsLimit, false};
    const SettingsSearch::Folder* folder_ = nullptr;
    std::set<std::pair<dev_t, ino_t>> visited_;
    int folders_ = 0;
    int entries_ = 0;
    int files_ = 0;
    qint64 bytes_ = 0;
    bool cut_ = false;
};

} // namespace

namespace SettingsSearch {

Found search(const std::vector<Folder>& folders, const ShellStartupText::Variables& environment,
             const std::function<bool(QStringView name)>& wanted, const QStringList& shellWords)
{
    FolderSearch search(environment, wanted, shellWords);
    for (const Folder& folder : folders)
        search.search(folder);
    return std::move(search.found);
}

} // namespace SettingsSearch
