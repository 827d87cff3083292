#pragma once

#include <string_view>

// What the names of the files and folders an item holds say of them: the user's own data that a
// program cannot make again, or a file whose beginning must be read to tell. Pure and stateless:
// called for every entry a size walk lists, from the walk's threads, several at once; it allocates
// nothing.
//
//   what it holds                        told by the name
//   autosaved and recovery copies        autosave(s), auto-save, automatic-save-*, recovery, unsaved,
//                                        untitled (also with a number: autosave1, untitled-1);
//                                        swap files (*.swp ... *.swk, *.kate-swp); #autosave#
//   drafts                               draft(s)
//   documents and drawings               office and text documents (.odt, .docx, .rtf ...),
//                                        paintings and drawings (.ora, .kra, .xcf, .psd, .xopp ...)
//   conversations                        (read) a log whose lines read as a chat or mail
//   a local history of edits            LocalHistory, local-history, undo folders
//   command history                      a file a shell or interpreter keeps what was typed in:
//                                        history, .bash_history, fish_history, .histfile, .lesshst,
//                                        .viminfo, *.shada (not a project's HISTORY.md)
//   saved sessions                       sessions, saved-session
//   learnt words                         a user dictionary: user_*.db, user-1.0.db, userdict ...
//   backups                              backup(s), *.bak, name~
//
// Names go by words ("LocalHistory" is local + history, "automatic-save-x.svg" automatic + save),
// so "draft7" or "lxsession" say nothing. A file of program code (*.py, *.js, *.html ...) is judged
// only by the words that name unsaved work (autosave, recovery, unsaved, untitled, draft), which
// count whatever the extension; its other words are a program's own. A file whose name says
// nothing (no extension, no word that tells, not a hash a cache is keyed by) and a database whose
// name does not say it is a cache are read (FileHead), as is an SVG. A log (*.log, *.log.1,
// *.log.old, *.log.gz, *.weechatlog; and any file without an extension or of text or HTML in a
// folder named log, logs, irclogs or chatlogs) is read for the lines of a conversation.
namespace UserDataNames {

// What an item may hold, by the priority of its note: the first one found names it.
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
    unchecked = 1u << 12,  // more files to read than one item may read
};

// What must be read of a file to judge it.
enum class Reading {
    none,
    drawing, // an SVG: whether a drawing editor wrote it
    content, // what its first bytes say it is (FileHead::kind)
    log,     // a log: whether its lines read as a conversation (FileHead::isConversation)
    gzipLog, // the same, of a log compressed with gzip
};

// What a folder's name says it holds.
[[nodiscard]] unsigned heldByFolderName(std::string_view name);
// What a file's name says it holds, and what is to be read of it; `inLogFolder`: what is to be read
// of it instead where it lies in a log folder of the item (its name then says nothing more).
[[nodiscard]] unsigned heldByFileName(std::string_view name, Reading& reading, Reading& inLogFolder);
// Whether a folder of that name holds logs.
[[nodiscard]] bool isLogFolderName(std::string_view name);
// A folder a cache downloads whole with everything in it: installed packages and repositories.
// Nothing in it is judged.
[[nodiscard]] bool isShippedTreeName(std::string_view name);

} // namespace UserDataNames
