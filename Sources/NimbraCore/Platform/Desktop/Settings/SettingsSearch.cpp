#include "NimbraCore/Platform/Desktop/Settings/SettingsSearch.h"

#include "NimbraCore/Platform/Desktop/Settings/EmacsSettingsText.h"

#include "NimbraCore/Platform/Files/Reading/BoundedFileReader.h"
#include "NimbraCore/Platform/Files/Folders/DirectoryEntries.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Platform/Files/Reading/RegularFile.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <array>
#include <bitset>
#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using ShellStartupText::Dialect;

// Folders that hold no settings: version control's, and those an editor keeps the user's records in.
bool isLeftOutFolder(std::string_view name, SettingsSearch::Kind kind)
{
    static constexpr std::string_view unread[] = {".git", ".hg", ".svn", "node_modules", "__pycache__"};
    // Emacs's packages' own code (its package managers' trees and compiled code) sets no user's
    // settings.
    static constexpr std::string_view records[] = {"undo", "undodir", ".undo", "swap", "swp", ".swap", "backup", "backups",
                                                   ".backup", "sessions", "session", "view", "views", "shada", "tmp",
                                                   "auto-save-list", "elpa", "straight", "eln-cache", "quelpa", "el-get"};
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

// Whether the name's extension says the file is another program's (a script of another language, a
// document, a picture, an archive, a compiled zsh file): no shell reads it as its own.
bool isOtherProgramsFile(std::string_view extension)
{
    static constexpr std::string_view others[] = {
        "py",  "pyc", "rb",   "pl",   "pm",   "lua",  "vim", "el",   "elc",  "js",  "mjs", "ts",  "json", "yaml", "yml",
        "xml", "html", "css", "c",    "h",    "cpp",  "go",  "rs",   "java", "md",  "rst", "org", "adoc", "pdf",  "png",
        "jpg", "jpeg", "gif", "svg",  "ico",  "gz",   "xz",  "bz2",  "zst",  "zip", "tar", "tgz", "zwc",  "so",   "o",
        "a",   "db",   "sqlite", "pem", "gpg", "asc", "xsh", "toml", "ini",  "patch", "diff"};
    return std::find(std::begin(others), std::end(others), extension) != std::end(others);
}

// The dialect a shell reads the file in: that of its extension, or else the folder's, whatever the
// file is called (`aliases`, `.zshrc`, `history.cfg`: a shell reads in any file it is told to);
// none for another program's file.
std::optional<Dialect> shellDialectOf(std::string_view name, Dialect folder)
{
    std::string extension(extensionOf(name));
    if (name.front() == '.' && name.find('.', 1) == std::string_view::npos)
        extension.clear(); // `.zshrc`
    std::transform(extension.begin(), extension.end(), extension.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    if (extension == "zsh" || extension == "zsh-theme" || extension == "zshrc" || extension == "zshenv")
        return Dialect::zsh;
    if (extension == "fish")
        return Dialect::fish;
    if (extension == "csh" || extension == "tcsh" || extension == "cshrc" || extension == "tcshrc")
        return Dialect::csh;
    if (isOtherProgramsFile(extension))
        return std::nullopt;
    if (extension == "sh" || extension == "bash" || extension == "ksh")
        return folder == Dialect::zsh ? Dialect::zsh : Dialect::bourne;
    return folder;
}

enum class EditorLanguage { vim, lua, emacsLisp };

std::optional<EditorLanguage> editorLanguageOf(std::string_view name)
{
    const std::string_view extension = extensionOf(name);
    if (extension == "vim" || name == "vimrc" || name == ".vimrc" || name == "gvimrc" || name == ".exrc")
        return EditorLanguage::vim;
    if (extension == "lua")
        return EditorLanguage::lua;
    if (extension == "el" || name == ".emacs")
        return EditorLanguage::emacsLisp;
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

char lowered(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Words to find in any case, in one pass over a text: only where a word's first two letters stand
// are the words compared, so that a folder of many large files that say nothing costs little more
// than reading them.
class WordFinder {
public:
    explicit WordFinder(const QStringList& words)
    {
        for (const QString& word : words) {
            const std::string lower = word.toLower().toStdString();
            if (lower.size() < 2)
                continue;
            words_.push_back(lower);
            // Each case of the two letters, so that the pass compares the text's bytes as they are.
            for (const char first : {lower[0], upper(lower[0])}) {
                for (const char second : {lower[1], upper(lower[1])})
                    starts_.set(std::size_t(static_cast<unsigned char>(first)) << 8 | static_cast<unsigned char>(second));
            }
        }
    }

    [[nodiscard]] bool foundIn(std::string_view text) const
    {
        for (std::size_t i = 0; i + 1 < text.size(); ++i) {
            if (!starts_.test(std::size_t(static_cast<unsigned char>(text[i])) << 8 | static_cast<unsigned char>(text[i + 1])))
                continue;
            for (const std::string& word : words_) {
                if (word.size() <= text.size() - i
                    && std::equal(word.begin(), word.end(), text.begin() + std::ptrdiff_t(i),
                                  [](char a, char b) { return a == lowered(b); }))
                    return true;
            }
        }
        return false;
    }

private:
    static char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

    std::vector<std::string> words_;
    std::bitset<65536> starts_;
};

bool holdsWord(std::string_view text, std::string_view word)
{
    return WordFinder(QStringList{QString::fromLatin1(word.data(), qsizetype(word.size()))}).foundIn(text);
}

// Whether the file's first bytes hold a NUL byte, as no text does.
bool beginsAsBinary(int folderFd, const char* name)
{
    const OwnedDescriptor descriptor = RegularFile::openAt(folderFd, name, RegularFile::Links::followed);
    std::array<char, 4096> head{};
    const ssize_t got = descriptor ? ::read(descriptor.get(), head.data(), head.size()) : -1;
    return got > 0 && std::memchr(head.data(), '\0', std::size_t(got)) != nullptr;
}

class FolderSearch {
public:
    FolderSearch(const ShellStartupText::Variables& environment, const std::function<bool(QStringView)>& wanted,
                 const QStringList& shellWords, const SettingsDeadline& deadline)
        : environment_(environment), wanted_(wanted), deadline_(deadline), shellWords_(shellWords)
    {
    }

    SettingsSearch::Found found;

    void search(const SettingsSearch::Folder& folder)
    {
        if (budget_.exhausted || ended_)
            return;
        folder_ = &folder;
        cut_ = false;
        const QByteArray path = QFile::encodeName(folder.path);
        struct stat st {};
        if (::stat(path.constData(), &st) != 0)
            return;
        if (deadline_.passed()) {
            cut_ = true;
        } else if (S_ISREG(st.st_mode)) {
            const qsizetype slash = folder.path.lastIndexOf(u'/');
            file(AT_FDCWD, folder.path, path.toStdString(), QFile::encodeName(folder.path.mid(slash + 1)).toStdString());
        } else if (S_ISDIR(st.st_mode)) {
            OwnedDescriptor descriptor(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY));
            if (descriptor && ::fstat(descriptor.get(), &st) == 0 && visited_.insert({st.st_dev, st.st_ino}).second)
                walk(descriptor.get(), folder.path, 0);
        }
        if (cut_ && !found.cutShort)
            found.cutShort = folder.path;
        ended_ = ended_ || cut_;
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
            if (cut_ || (cut_ = deadline_.passed()))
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
            // A history kept among the settings may grow past any settings file, and a program's binary
            // (a prompt's status daemon) is no text; any other text that large may say what the
            // search cannot read.
            if (error == EFBIG && !holdsWord(name, "hist") && !beginsAsBinary(folderFd, opened.c_str()))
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
        // A file with a NUL byte is no text a shell reads.
        if (text.find('\0') != std::string_view::npos || !shellWords_.foundIn(text))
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
        const QString contents = QString::fromUtf8(bytes);
        if (language == EditorLanguage::emacsLisp ? !EmacsSettingsText::namesARecordVariable(contents) : !namesAnEditorOption(text))
            return;
        EditorSettingsText::Found places = language == EditorLanguage::vim ? EditorSettingsText::readVimScript(contents, environment_, &budget_)
            : language == EditorLanguage::lua                              ? EditorSettingsText::readLua(contents, environment_, &budget_)
                                                                           : EmacsSettingsText::read(contents, environment_, &budget_);
        found.places.insert(found.places.end(), places.places.begin(), places.places.end());
        if (!places.unfollowed.isEmpty() && !found.unfollowed)
            found.unfollowed = path;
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
    const SettingsDeadline& deadline_;
    WordFinder shellWords_;
    ShellStartupText::Budget budget_{SettingsSearch::outputLimit, SettingsSearch::commandsLimit, false};
    const SettingsSearch::Folder* folder_ = nullptr;
    std::set<std::pair<dev_t, ino_t>> visited_;
    int folders_ = 0;
    int entries_ = 0;
    int files_ = 0;
    qint64 bytes_ = 0;
    bool cut_ = false;
    bool ended_ = false; // a search cut short reads no further folder: what it would find is heard as missed already
};

} // namespace

namespace SettingsSearch {

Found search(const std::vector<Folder>& folders, const ShellStartupText::Variables& environment,
             const std::function<bool(QStringView name)>& wanted, const QStringList& shellWords,
             const SettingsDeadline& deadline)
{
    FolderSearch search(environment, wanted, shellWords, deadline);
    for (const Folder& folder : folders)
        search.search(folder);
    return std::move(search.found);
}

} // namespace SettingsSearch
