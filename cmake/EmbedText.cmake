# Writes a C++ source that holds a text file's bytes, so that the engine carries data it reads at
# run time (the writer catalogue) without a file beside the program.
#
#   cmake -DINPUT=<file> -DOUTPUT=<source> -DSYMBOL=<name> -P EmbedText.cmake
#
# The source defines `extern const char <SYMBOL>[]` (the bytes, then a NUL) and
# `extern const std::size_t <SYMBOL>Size` (their count without the NUL).

cmake_minimum_required(VERSION 3.25)

file(READ "${INPUT}" bytes HEX)
string(LENGTH "${bytes}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," chars "${bytes}")
# Twenty bytes a line, so that compilers and diffs of the generated file stay at ease.
string(REGEX REPLACE "(('\\\\x[0-9a-f][0-9a-f]',){20})" "\\1\n    " chars "${chars}")
cmake_path(GET INPUT FILENAME name)
set(text "// Generated from ${name} by cmake/EmbedText.cmake: edit that file, not this one.\n#include <cstddef>\n\n")
string(APPEND text "extern const char ${SYMBOL}[] = {\n    ${chars}'\\0'};\n")
string(APPEND text "extern const std::size_t ${SYMBOL}Size = ${size};\n")
file(WRITE "${OUTPUT}.new" "${text}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
