/*
 * Turns names and phrases that reach the interface in English into Vietnamese, by looking the
 * English text up in fixed tables or in the writer catalogue. Each public function first returns
 * its input untouched unless the language is Vietnamese, and returns it untouched again when
 * nothing matches, so an unknown text is shown in English rather than lost. Item names go through
 * a hash built on first use, records through a plain scan of their table, and writer programs
 * through a prefix match. The functions share no state that changes after that hash is built.
 */
#include "NimbraApp/ViewModels/CoreMessageLocalizer.h"

#include "NimbraCore/Infrastructure/Preselection/WriterCatalogue.h"

#include <QHash>

namespace {

// One row of either table below. The English side is the lookup key and is compared exactly, case
// included, so a reworded engine text needs its row changed with it.
struct ItemNameRow {
    const char* english;
    const char* vietnamese;
};

// The tools' names stay; the words around them are said in Vietnamese.
constexpr ItemNameRow packageCacheNames[] = {
    {"Gradle caches", "Bộ nhớ đệm Gradle"},
    {"Android cache", "Bộ nhớ đệm Android"},
    {"pnpm store", "Kho gói pnpm"},
    {"Pub hosted", "Gói Pub đã tải"},
    {"Pub git", "Gói Pub từ git"},
    {"Pub hosted hashes", "Mã băm gói Pub đã tải"},
    {"Cargo registry", "Kho gói Cargo"},
    {"npm cache", "Bộ nhớ đệm npm"},
    {"npx cache", "Bộ nhớ đệm npx"},
    {"Bun cache", "Bộ nhớ đệm Bun"},
    {"Playwright browsers", "Trình duyệt của Playwright"},
    {"SwiftPM cache", "Bộ nhớ đệm SwiftPM"},
    {"pip cache", "Bộ nhớ đệm pip"},
    {"uv cache", "Bộ nhớ đệm uv"},
    {"Poetry cache", "Bộ nhớ đệm Poetry"},
    {"nvm cache", "Bộ nhớ đệm nvm"},
    {"Yarn cache", "Bộ nhớ đệm Yarn"},
    {"Go build cache", "Bộ nhớ đệm biên dịch Go"},
    {"pip HTTP cache", "Bộ nhớ đệm HTTP của pip"},
    {"pip wheel cache", "Bộ nhớ đệm wheel của pip"},
    {"pip version check", "Kiểm tra phiên bản của pip"},
    {"Cargo registry index", "Chỉ mục kho gói Cargo"},
    {"Cargo crate downloads", "Crate Cargo đã tải"},
    {"Cargo crate sources", "Mã nguồn crate Cargo"},
    {"Gradle dependency cache", "Bộ nhớ đệm thư viện của Gradle"},
    {"Gradle build cache", "Bộ nhớ đệm bản dựng Gradle"},
    {"Poetry package cache", "Bộ nhớ đệm gói Poetry"},
    {"Poetry downloads", "Tệp tải về của Poetry"},
    {"Poetry virtual environments", "Môi trường ảo của Poetry"},
    {"Homebrew cleanup", "Dọn Homebrew"},
};

// The records the judge knows by their format (RecordFormats), as a note names them.
constexpr ItemNameRow recordKinds[] = {
    {"Vim's undo file", "tệp hoàn tác của Vim"},
    {"Vim's swap file", "tệp hoán đổi của Vim"},
    {"Vim's history (viminfo)", "lịch sử của Vim (viminfo)"},
    {"Neovim's history (ShaDa)", "lịch sử của Neovim (ShaDa)"},
    {"Emacs's minibuffer history (savehist)", "lịch sử minibuffer của Emacs (savehist)"},
    {"Emacs's list of recent files (recentf)", "danh sách tệp mở gần đây của Emacs (recentf)"},
    {"Emacs's bookmarks", "dấu trang của Emacs"},
    {"Emacs's saved places (saveplace)", "các vị trí đã lưu của Emacs (saveplace)"},
    {"Emacs's undo history (undo-tree)", "lịch sử hoàn tác của Emacs (undo-tree)"},
    {"a record an Emacs package saved", "một bản ghi do một gói của Emacs lưu"},
    {"Emacs's auto-save file", "tệp tự động lưu của Emacs"},
    {"Emacs's numbered backup", "bản sao lưu đánh số của Emacs"},
    {"xonsh's history", "lịch sử của xonsh"},
    {"rofi's history of what you ran", "lịch sử những gì bạn đã chạy bằng rofi"},
    {"a REPL's history (prompt_toolkit)", "lịch sử của một REPL (prompt_toolkit)"},
    {"Julia's REPL history", "lịch sử REPL của Julia"},
    {"a terminal session a recorder saved", "một phiên dòng lệnh do trình ghi lưu lại"},
    {"a terminal's log of prompts, commands and their output", "nhật ký dòng lệnh gồm dấu nhắc, lệnh và kết quả của chúng"},
};

const QHash<QString, QString>& vietnameseItemNames()
{
    // Built once, on the first call; C++ makes other threads wait for that initialisation, and
    // afterwards the table is only read.
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> table;
        // insert replaces an earlier value, so of two rows with the same English text the later
        // would win.
        for (const ItemNameRow& row : packageCacheNames)
            table.insert(QString::fromUtf8(row.english), QString::fromUtf8(row.vietnamese));
        return table;
    }();
    return names;
}

} // namespace

namespace CoreMessageLocalizer {

// A name of the table may carry the folder it stands for in parentheses ("Yarn cache (v6)").
QString itemName(const QString& name, AppLanguage language)
{
    if (language != AppLanguage::vietnamese)
        return name;
    const QHash<QString, QString>& names = vietnameseItemNames();
    if (const auto found = names.constFind(name); found != names.constEnd())
        return *found;
    // For "Yarn cache (v6)" open is 10: the first 10 characters are looked up and " (v6)" is put
    // back after the translation, giving "Bộ nhớ đệm Yarn (v6)". The whole name was tried first,
    // so a row with its own parentheses would take precedence.
    const qsizetype open = name.indexOf(QStringLiteral(" ("));
    // Above zero rules out both a missing " (" (-1) and a name with nothing before it.
    if (open > 0 && name.endsWith(QLatin1Char(')'))) {
        if (const auto found = names.constFind(name.left(open)); found != names.constEnd())
            return *found + name.mid(open);
    }
    return name;
}

QString recordKind(const QString& record, AppLanguage language)
{
    if (language != AppLanguage::vietnamese)
        return record;
    // Parentheses get no special handling here: "(viminfo)" is part of the key, and the whole text
    // must match.
    for (const ItemNameRow& row : recordKinds) {
        // The key is read as Latin-1, which equals UTF-8 only for ASCII, so a non-ASCII English
        // key would not match.
        if (record == QLatin1String(row.english))
            return QString::fromUtf8(row.vietnamese);
    }
    return record;
}

QString writerProgram(const QString& program, AppLanguage language)
{
    if (language != AppLanguage::vietnamese)
        return program;
    // What a writer is, as the writer catalogue says it in each language: the longest kind the
    // name begins with ("the compiler cache " before "the compiler "); its own name and package
    // follow and stay.
    const WriterCatalogue::Kind* found = nullptr;
    for (const WriterCatalogue::Kind& kind : WriterCatalogue::Catalogue::builtIn().kinds()) {
        const QString english = QString::fromStdString(kind.english);
        // Both candidates are prefixes of the same text, so the one with more bytes is also the
        // longer prefix; on a tie the earlier kind stays.
        if (program.startsWith(english) && (!found || kind.english.size() > found->english.size()))
            found = &kind;
    }
    if (!found)
        return program;
    // The length is taken from the QString because mid counts UTF-16 units, not the bytes of the
    // std::string. With "the compiler cache " 19 units are dropped; the shorter "the compiler "
    // would drop 13 and leave "cache " in English.
    return QString::fromStdString(found->vietnamese) + program.mid(QString::fromStdString(found->english).size());
}

} // namespace CoreMessageLocalizer
