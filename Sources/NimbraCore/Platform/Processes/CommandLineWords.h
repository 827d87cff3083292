#pragma once

#include <string>
#include <string_view>
#include <vector>

// The texts inside the arguments of a command line that may name paths. A program may hold a
// path in one argument among other words: a shell's "-c" string ("'http-server' dist -p 8080",
// as npm starts a script), a command line a program rewrote into one title ("npm exec
// http-server dist"), the value of an option ("--directory=dist"), the values of a list of
// settings ("file=/vm/disk.qcow2,if=virtio") or the parts of a search path ("lib/x.jar:dist").
// What is found is text: whether it names anything, and where a relative one lies, is the
// caller's to tell. Pure; any thread.
namespace CommandLineWords {

// The words of `text` as a POSIX shell splits a simple command, without expanding anything:
// blanks separate words, single quotes keep what they hold, double quotes keep it but for a
// backslash before $ ` " \ or a line end, and a backslash outside quotes keeps the character
// after it. The operators ; & | < > ( ) end a word and are no word themselves.
[[nodiscard]] std::vector<std::string> shellWords(std::string_view text);

// Appends to `out` every text of one argument that may be a path: the argument itself unless it
// is an option; the words of an argument that holds blanks (and the whole argument, when it is an
// absolute path with blanks in its names); the value of an option written "--name=value" or
// "-Dname=value"; every value of a comma-separated list of settings, and every part of a
// colon-separated list. An option without a value ("-v", "--port") gives nothing. Words within
// words are looked into a few levels deep, no deeper.
void appendPathTexts(std::string_view argument, std::vector<std::string>& out);

} // namespace CommandLineWords
