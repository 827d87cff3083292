# A unity batch lets a file use what an earlier file of its batch included, so a file that misses an
# include still compiles there and breaks only the build that compiles it alone. The target
# KorvaneIncludeCheck compiles, syntax only, every source file of the checkout that a library,
# program, suite or benchmark of this build compiles on its own and every header alone, the first
# file of its own. Nothing is generated or linked, and the compiler cache keeps the (empty) result
# of a check that passed, so a second run costs little. It is not part of `all`:
# `cmake --build <dir> --target KorvaneIncludeCheck`.

add_custom_target(KorvaneIncludeCheck)

# Files that include their own moc output need it generated first; they compile alone in every
# build anyway, so the check leaves them out.
function(korvane_include_check_files target out)
  get_target_property(sources ${target} SOURCES)
  get_target_property(sourceDir ${target} SOURCE_DIR)
  set(found "")
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.(cpp|h)$")
      continue()
    endif()
    if(NOT IS_ABSOLUTE "${source}")
      set(source "${sourceDir}/${source}")
    endif()
    # Generated files (a unity batch among them) are not the checkout's.
    cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${source}" NORMALIZE generated)
    file(RELATIVE_PATH relative "${CMAKE_SOURCE_DIR}" "${source}")
    if(generated OR relative MATCHES "^\\.\\./")
      continue()
    endif()
    # A file two targets compile (a fixture a benchmark also builds) is checked once, with the
    # first target's flags.
    get_property(checked GLOBAL PROPERTY KORVANE_INCLUDE_CHECKED)
    if(relative IN_LIST checked)
      continue()
    endif()
    file(STRINGS "${source}" mocIncludes REGEX "^#include \"[^\"]*\\.moc\"")
    if(NOT mocIncludes)
      list(APPEND found "${relative}")
      set_property(GLOBAL APPEND PROPERTY KORVANE_INCLUDE_CHECKED "${relative}")
    endif()
  endforeach()
  list(SORT found)
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# korvane_include_check(<target>): adds <target>Includes to KorvaneIncludeCheck. Each file is
# compiled through a one-line file that includes it by its path from there (a header compiled
# directly would be taken for a main file), with the flags of every target and the target's own
# definitions, include folders and libraries. The one-line files live in the build folder, so the
# properties the source files have in their own folder (such as the unity build's "header only") do
# not apply to them.
function(korvane_include_check target)
  korvane_include_check_files(${target} files)
  if(NOT files)
    return()
  endif()
  set(units "")
  foreach(relative IN LISTS files)
    set(unit "${CMAKE_BINARY_DIR}/KorvaneIncludeCheck/${relative}.cpp")
    cmake_path(GET unit PARENT_PATH unitDir)
    file(RELATIVE_PATH path "${unitDir}" "${CMAKE_SOURCE_DIR}/${relative}")
    # Written only when its text changes, so a new configure run recompiles nothing.
    file(CONFIGURE OUTPUT "${unit}" CONTENT "#include \"${path}\"\n" @ONLY)
    list(APPEND units "${unit}")
  endforeach()
  set(check ${target}Includes)
  add_library(${check} OBJECT EXCLUDE_FROM_ALL ${units})
  set_target_properties(${check} PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)
  # Read now, before the unity build adds the checkout's folder to the include path.
  foreach(property LINK_LIBRARIES INCLUDE_DIRECTORIES COMPILE_DEFINITIONS)
    get_target_property(value ${target} ${property})
    if(NOT value)
      set(value "")
    endif()
    set(${property} "${value}")
  endforeach()
  target_include_directories(${check} PRIVATE ${INCLUDE_DIRECTORIES})
  target_compile_definitions(${check} PRIVATE ${COMPILE_DEFINITIONS})
  # The libraries' usage requirements (include folders, definitions, options) without linking them:
  # a link would make each check wait for the libraries it names to be built (their moc steps wait
  # for what they link), so the check would compile the whole program first.
  foreach(library IN LISTS LINK_LIBRARIES)
    # An imported target found in a subfolder is unknown here; its headers would be missing.
    if(library MATCHES "::" AND NOT TARGET ${library})
      message(FATAL_ERROR "${target} links ${library}, which the top folder cannot see: find its package there")
    endif()
    if(TARGET ${library})
      foreach(usage INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS)
        set_property(TARGET ${check} APPEND PROPERTY ${usage} "$<TARGET_PROPERTY:${library},INTERFACE_${usage}>")
      endforeach()
    endif()
  endforeach()
  # Qt's headers refuse code built without it, which linking Qt would have asked for.
  set_target_properties(${check} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  # Warnings are the real builds' business: here a header alone would only add noise (an unused
  # static function), and an include that is missing is an error anyway.
  target_compile_options(${check} PRIVATE -fsyntax-only -w)
  add_dependencies(KorvaneIncludeCheck ${check})
endfunction()

# Every library, program, suite and benchmark below <dir>, so that a library or suite added later is
# checked without a list to keep up to date (the helper's library once slipped out of one). Called
# in the top folder's list once every target exists and before the unity build changes them.
function(korvane_include_check_all dir)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$"
       AND NOT target MATCHES "Includes$")
      korvane_include_check(${target})
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    korvane_include_check_all("${subdirectory}")
  endforeach()
endfunction()
