# Runs cmake/FloorCheck.cmake on small engine trees, one file each, and holds its verdict to the
# table below: an include up a floor, across to another room of the top floor or into a library
# built on the engine stops the build; one that points down, or stays on its floor, does not.
#
#   cmake -DSOURCE_DIR=<checkout> -DWORK_DIR=<scratch folder> -P floor-check.cmake

cmake_minimum_required(VERSION 3.25)

# file|line written in it|verdict
set(cases
  "Platform/Packages/Dpkg.cpp|#include \"NimbraCore/Scanners/Support/CleanerSupport.h\"|refused"
  "Models/Files/Identity.cpp|#include \"NimbraCore/Platform/Files/InodeGeneration.h\"|refused"
  "Infrastructure/Safety/Rules.cpp|#include \"NimbraCore/Scanners/AI/Specs.h\"|refused"
  "Platform/Processes/Session.h|  #  include <NimbraCore/Infrastructure/Processes/Runner.h>|refused"
  "Scanners/Logs/Writers.cpp|#include \"NimbraCore/Uninstaller/Inventory/Owners.h\"|refused"
  "Uninstaller/Removal/Run.cpp|#include \"NimbraCore/CommandLineTools/Uninstaller.h\"|refused"
  "CommandLineTools/Files.cpp|#include \"NimbraCore/Scanners/Support/FolderNames.h\"|refused"
  "Models/Text/Label.h|#include \"NimbraApp/Views/Design/Palette.h\"|refused"
  "Scanners/Logs/Writers.cpp|#include \"NimbraCore/Extras/Thing.h\"|refused"
  "Widgets/Button.h|#include \"NimbraCore/Models/Files/FileURL.h\"|refused"
  "Scanners/Logs/Writers.cpp|#include \"NimbraCore/Infrastructure/Ownership/Owners.h\"|accepted"
  "Uninstaller/Removal/Run.cpp|#include \"NimbraCore/Models/Files/FileURL.h\"|accepted"
  "Platform/Files/Names.cpp|#include \"NimbraCore/Platform/Places/Locations.h\"|accepted"
  "Platform/Files/Names.cpp|// #include \"NimbraCore/Scanners/Support/CleanerSupport.h\"|accepted"
  "Infrastructure/Safety/Rules.cpp|#include <QString>|accepted")

set(failures "")
set(index 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 file)
  list(GET fields 1 line)
  list(GET fields 2 expected)
  set(root "${WORK_DIR}/case-${index}")
  math(EXPR index "${index} + 1")
  file(REMOVE_RECURSE "${root}")
  file(WRITE "${root}/${file}" "#pragma once\n\n${line}\n")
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
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "The floor check judged wrongly:${failures}")
endif()
