#pragma once

#include <string_view>

// What the names of the files and folders an item holds say of them: the user's own data that a
// program cannot make again. A name can add a danger sign, never clear one: every file is read as
// well (FileHead), whatever it is called. Pure and stateless: called for every entry a size walk
// lists, from the walk's threads, several at once; it allocates nothing.
//
//   what it holds                        told by the name
//   autosaved and recovery copies        autosave(s), auto-save, automatic-save-*, recovery, unsaved,
//                                        untitled (also with a number: autosave1, untitled-1);
//                                        swap files (*.swp ... *.swk, *.kate-swp); #autosave#
//   drafts                               draft(s)
//   documents and drawings               office and text documents (.odt, .docx, .rtf ...),
//                                        paintings and drawings (.ora, .kra, .xcf, .psd, .xopp ...)
//   a local history of edits            LocalHistory, local-history, undo folders
//   command history                      a file a shell or interpreter keeps what was typed in:
//                                        .histfile, .lesshst, .viminfo, *.shada; a file whose name
//                                        says history (.bash_history, fish_history) when its text
//                                        shows no structure of its own (TypedLines): not a
//                                        project's HISTORY.md nor a program's history.json
//   saved sessions                       sessions, saved-session
//   learnt words                         a user dictionary: user_*.db, user-1.0.db, userdict ...
//   backups                              backup(s), *.bak, name~
//   a record of what the user did        a name that says a clipboard is kept, whoever writes it:
//                                        "clipboard" ("clipboard-indicator@tudmotu.com"), "clip"
//                                        joined to a word of keeping ("cliphist", "clipman",
//                                        "clipmenu.6.user"), or "clip" in a name that says history
//                                        ("greenclip.history", "clipcatd-history"); not "clipnote",
//                                        clips or clipart, nor an icon (*.svg)
//
// Names go by words ("LocalHistory" is local + history, "automatic-save-x.svg" automatic + save),
// so "draft7" or "lxsession" say nothing. A file of program code (*.py, *.js, *.html ...) is judged
// only by the words that name unsaved work (autosave, recovery, unsaved, untitled, draft), which
// count whatever the extension; its other words are a program's own. A folder's name counts only
// for what the folder holds (UserDataJudge): an empty "sessions" folder holds no session.
namespace UserDataNames {

// What an item may hold. The judge's note names the heaviest found (UserDataJudge's order).
enum Held : unsigned {
    recoveryCopies = 1u << 0,
    drafts = 1u << 1,
    documents = 1u << 2,
    conversations = 1u << 3,
    editHistory = 1u << 4,
    commandHistory = 1u << 5,
    sessions = 1u << 6,
    learntWords = 1u << 7,
    backups = 1u << 8,
    receivedFiles = 1u << 9,
    unknownDatabase = 1u << 10,
    unread = 1u << 11,     // a part of the item could not be read
    keptRecord = 1u << 12, // a record a program keeps of what the user did (a clipboard's history)
    unheard = 1u << 13,    // what the user's settings say could not be gathered (PreselectionEvidence::unheard)
    unvouchedText = 1u << 14,    // text no installed writer vouches for: anyone, the user too, may have written it
    terminalCaptures = 1u << 15, // what a terminal showed: prompts, the commands typed and their output
    unvouchedData = 1u << 16,    // data that is no text, which no installed writer vouches for
};

// A word that says history, in a file's name: the file is one where its text shows no structure.
inline constexpr unsigned historyWord = 1u << 20;

// What a file's name says besides what it holds.
struct FileNaming {
    bool namedHistory = false;  // its name says history (historyWord)
    bool programCode = false;   // program code or documentation: no one's typing
};

// What a folder's name says it holds.
[[nodiscard]] unsigned heldByFolderName(std::string_view name);
// What a file's name says it holds.
[[nodiscard]] unsigned heldByFileName(std::string_view name, FileNaming& naming);
// A folder a cache downloads whole with everything in it: installed packages and repositories.
// The names in it are its authors', not the user's; its files are judged by what they hold. (Compiled bytecode is the interpreter's only beside its source: the
// writer catalogue's rule, not a folder's name, says so.)
[[nodiscard]] bool isShippedTreeName(std::string_view name);

} // namespace UserDataNames
