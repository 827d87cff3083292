# Runs cmake/FloorCheck.cmake on small engine trees, one file each, and holds its verdict to the
# table below: an include up a floor, across to another room of the top floor or into a library
# built on the engine stops the build, however it is spelled (from the file's folder, with a
# comment in the directive, across a joined line, through a macro); one that points down, or stays
# on its floor, does not.
#
#   cmake -DSOURCE_DIR=<checkout> -DWORK_DIR=<scratch folder> -P floor-check.cmake

cmake_minimum_required(VERSION 3.25)

set(up "NimbraCore/Scanners/Support/CleanerSupport.h")
# file|text written in it|verdict[|what the refusal must say]; a list item holds no ; or [, so the
# text writes them as {semicolon} and {bracket}, and {mark} is a byte order mark that starts the file.
set(cases
  "Platform/Packages/Dpkg.cpp|#include \"${up}\"|refused|Platform stands below Scanners"
  "Models/Files/Identity.cpp|#include \"NimbraCore/Platform/Files/Identity/InodeGeneration.h\"|refused"
  "Infrastructure/Safety/Rules.cpp|#include \"NimbraCore/Scanners/AI/Specs.h\"|refused"
  "Platform/Processes/Session.h|  #  include <NimbraCore/Infrastructure/Processes/Runner.h>|refused"
  "Scanners/Logs/Writers.cpp|#include \"NimbraCore/Uninstaller/Inventory/Owners.h\"|refused|rooms apart"
  "Uninstaller/Removal/Run.cpp|#include \"NimbraCore/CommandLineTools/Uninstaller.h\"|refused"
  "CommandLineTools/Files.cpp|#include \"NimbraCore/Scanners/Support/FolderNames.h\"|refused"
  "Models/Text/Label.h|#include \"NimbraApp/Views/Design/Palette.h\"|refused|nothing of NimbraApp"
  "Scanners/Logs/Writers.cpp|#include \"NimbraCore/Extras/Thing.h\"|refused"
  "Widgets/Button.h|#include \"NimbraCore/Models/Files/FileURL.h\"|refused"
  # Written from the file's folder: a quoted name is found beside the file before anywhere else.
  "Platform/Files/Names.cpp|#include \"../../Scanners/Support/CleanerSupport.h\"|refused|Platform stands below Scanners"
  "Platform/Files/Names.cpp|#include \"../../../NimbraApp/Views/Design/Palette.h\"|refused|nothing of NimbraApp"
  "Platform/Files/Names.cpp|#include \"../../Models/Files/FileURL.h\"|refused|NimbraCore/Models/Files/FileURL.h"
  "Platform/Files/Names.cpp|#include \"Names.h\"|refused|NimbraCore/Platform/Files/Names.h"
  "Platform/Files/Names.cpp|#include \"Sources/${up}\"|refused"
  "Platform/Files/Names.cpp|#include <Sources/${up}>|refused|checkout's own files"
  "Platform/Files/Names.cpp|#include <../Tests/TestSupport/Fixture.h>|refused"
  "Platform/Files/Names.cpp|#include \"/home/user/korvane/Sources/${up}\"|refused|whole path"
  "Platform/Files/Names.cpp|#include \"NimbraCore/Platform/../Scanners/Support/CleanerSupport.h\"|refused|Platform stands below Scanners"
  "Platform/Files/Names.cpp|#include \"NimbraCore/Platform/./Places/Locations.h\"|refused"
  "Platform/Files/Names.cpp|#include \"NimbraCore/Platform/Places/Rules.inc\"|refused"
  # A comment where a space may stand, a line joined to the next, the other spellings of `#include`.
  "Platform/Files/Names.cpp|#include /* up */ \"${up}\"|refused|Platform stands below Scanners"
  "Platform/Files/Names.cpp|# /**/ include\"${up}\"|refused"
  "Platform/Files/Names.cpp|/* first */ #include \"${up}\"|refused"
  "Platform/Files/Names.cpp|/* opened above\n   closed here */ #include \"${up}\"|refused"
  "Platform/Files/Names.cpp|#include \"NimbraCore/Models/Files/FileURL.h\" /* see */ #include \"${up}\"|refused"
  "Platform/Files/Names.cpp|#include \\\n  \"../../Scanners/Support/CleanerSupport.h\"|refused"
  "Platform/Files/Names.cpp|#inc\\\nlude \"${up}\"|refused"
  "Platform/Files/Names.cpp|%:include \"${up}\"|refused"
  "Platform/Files/Names.cpp|{mark}#include \"${up}\"|refused"
  "Platform/Files/Names.cpp|#include_next <${up}>|refused"
  "Platform/Files/Names.cpp|#import \"${up}\"|refused"
  "Platform/Files/Names.cpp|#define OPEN {bracket}\n#define CLOSE {semicolon}\n#include \"${up}\"|refused"
  # Through a macro, the preprocessor alone sees the header: refused whatever it names.
  "Platform/Files/Names.cpp|#define UP \"${up}\"\n#include UP|refused|UP, a macro"
  "Platform/Files/Names.cpp|#define STRING <QString>\n#include STRING|refused"
  "Platform/Files/Names.cpp|#include|refused|cannot read"
  "Scanners/Logs/Writers.cpp|#include \"NimbraCore/Infrastructure/Ownership/Owners.h\"|accepted"
  "Uninstaller/Removal/Run.cpp|#include \"NimbraCore/Models/Files/FileURL.h\"|accepted"
  "Platform/Files/Names.cpp|#include \"NimbraCore/Platform/Places/Locations.h\"|accepted"
  "Platform/Files/Names.cpp|#include /* down */ <NimbraCore/Models/Files/FileURL.h> // a note|accepted"
  "Platform/Files/Names.cpp|// #include \"${up}\"|accepted"
  "Platform/Files/Names.cpp|// a note that goes on \\\n#include \"${up}\"|accepted"
  "Platform/Files/Names.cpp|if (line.startsWith(\"#include\")) return{semicolon}|accepted"
  "Infrastructure/Safety/Rules.cpp|#include <QString>\n#include <sys/stat.h>|accepted")

set(failures "")
set(index 0)
foreach(case IN LISTS cases)
  if(NOT case MATCHES "^([^|]+)\\|(.+)\\|(accepted|refused)(\\|(.+))?$")
    message(FATAL_ERROR "A case of this test is not written as the table says: ${case}")
  endif()
  set(file "${CMAKE_MATCH_1}")
  set(line "${CMAKE_MATCH_2}")
  set(expected "${CMAKE_MATCH_3}")
  set(wanted "${CMAKE_MATCH_5}")
  string(REPLACE "{semicolon}" ";" line "${line}")
  string(REPLACE "{bracket}" "[" line "${line}")
  set(start "#pragma once\n\n")
  if(line MATCHES "^{mark}")
    string(ASCII 239 187 191 start)
    string(REPLACE "{mark}" "" line "${line}")
  endif()
  set(tree "${WORK_DIR}/case-${index}")
  set(root "${tree}/Sources/NimbraCore")
  math(EXPR index "${index} + 1")
  file(REMOVE_RECURSE "${tree}")
  file(WRITE "${root}/${file}" "${start}${line}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root} -P ${SOURCE_DIR}/cmake/FloorCheck.cmake
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(status EQUAL 0)
    set(verdict accepted)
  else()
    set(verdict refused)
  endif()
  if(NOT verdict STREQUAL expected)
    string(APPEND failures "\n  ${file} with '${line}': ${verdict}, expected ${expected}\n${output}")
  elseif(verdict STREQUAL "refused" AND NOT output MATCHES "${file}")
    string(APPEND failures "\n  ${file} with '${line}': refused without naming the file\n${output}")
  elseif(wanted AND NOT output MATCHES "${wanted}")
    string(APPEND failures "\n  ${file} with '${line}': refused without saying '${wanted}'\n${output}")
  endif()
endforeach()

# A link's floor is where it leads: one standing on Platform that leads to a room's header is
# refused, though the header itself includes nothing.
set(root "${WORK_DIR}/link/Sources/NimbraCore")
file(REMOVE_RECURSE "${WORK_DIR}/link")
file(WRITE "${root}/Scanners/Support/CleanerSupport.h" "#pragma once\n")
file(WRITE "${root}/Platform/Files/Names.cpp" "#include \"NimbraCore/Platform/Files/Cleaner.h\"\n")
file(CREATE_LINK ../../Scanners/Support/CleanerSupport.h "${root}/Platform/Files/Cleaner.h" SYMBOLIC)
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root} -P ${SOURCE_DIR}/cmake/FloorCheck.cmake
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(status EQUAL 0 OR NOT output MATCHES "Platform/Files/Cleaner.h is a link")
  string(APPEND failures "\n  a link on Platform to a room's header: not refused as a link\n${output}")
endif()

if(failures)
  message(FATAL_ERROR "The floor check judged wrongly:${failures}")
endif()
