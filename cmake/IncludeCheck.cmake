# A unity batch lets a file use what an earlier file of its batch included, so a file that misses an
# include still compiles there and breaks only the build that compiles it alone. The target
# KorvaneIncludeCheck compiles, syntax only, every source file of the libraries and suites on its
# own and every header alone, the first file of its own. Nothing is generated or linked, and the
# compiler cache keeps the (empty) result of a check that passed, so a second run costs little.
# It is not part of `all`: `cmake --build <dir> --target KorvaneIncludeCheck`.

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
    file(STRINGS "${source}" mocIncludes REGEX "^#include \"[^\"]*\\.moc\"")
    if(NOT mocIncludes)
      list(APPEND found "${relative}")
    endif()
  endforeach()
  list(SORT found)
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# korvane_include_check(<target>), called in the top folder's list once every target exists and
# before the unity build changes them: adds
# <target>Includes to KorvaneIncludeCheck. Each file is compiled through a one-line file that
# includes it by its path from there (a header compiled directly would be taken for a main
# file), with the flags of every target and the target's own definitions, include folders and
# libraries. The one-line files live in the build folder, so the properties the source files have in
# their own folder (such as the unity build's "header only") do not apply to them.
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
  target_link_libraries(${check} PRIVATE ${LINK_LIBRARIES})
  target_include_directories(${check} PRIVATE ${INCLUDE_DIRECTORIES})
  target_compile_definitions(${check} PRIVATE ${COMPILE_DEFINITIONS})
  # Warnings are the real builds' business: here a header alone would only add noise (an unused
  # static function), and an include that is missing is an error anyway.
  target_compile_options(${check} PRIVATE -fsyntax-only -w)
  add_dependencies(KorvaneIncludeCheck ${check})
endfunction()
