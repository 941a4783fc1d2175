# Most of a cold build went into reading the same Qt and standard headers again for each of the
# three hundred sources and hundred test programs: a source of the model spent most of its
# compile parsing them. Each target that compiles many sources reads them once, into a
# precompiled header, and the test programs of one folder share one (tests/CMakeLists.txt).
#
# Only headers of the system go in: one of our own would make every source of the target compile
# again whenever it changed. Every source still includes what it uses, and a build with
# -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON shows a missing #include that the precompiled header hid.
#
# The compiler cache stores what is compiled against a precompiled header only when told to be
# sloppy about its macros and time stamps (scripts/test says so); a clean clone then takes the
# precompiled header itself from the cache too, and with it everything compiled against it.

# Precompiles for `target` the headers named in HEADERS and those that the Kinoloom targets named
# in BELOW precompile, which their headers bring into this target's sources, and records the whole
# for the targets above.
function(kinoloom_precompile target)
  cmake_parse_arguments(ARG "" "" "HEADERS;BELOW" ${ARGN})
  kinoloom_precompiled_headers_of(headers ${ARG_BELOW})
  list(APPEND headers ${ARG_HEADERS})
  list(REMOVE_DUPLICATES headers)
  set_property(TARGET ${target} PROPERTY KINOLOOM_PRECOMPILED_HEADERS ${headers})
  if(headers)
    target_precompile_headers(${target} PRIVATE ${headers})
  endif()
endfunction()

# The headers that the Kinoloom targets among `targets` precompile, into `result`.
function(kinoloom_precompiled_headers_of result)
  set(headers)
  foreach(target IN LISTS ARGN)
    if(TARGET ${target})
      get_target_property(theirs ${target} KINOLOOM_PRECOMPILED_HEADERS)
      if(theirs)
        list(APPEND headers ${theirs})
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES headers)
  set(${result} ${headers} PARENT_SCOPE)
endfunction()

# What the tests compile ahead of their own includes. The test programs of a folder compile with
# the same options, so they share one precompiled header, made once by a target of its own
# (kinoloom_test_headers) and reused by each (kinoloom_test_prelude). It holds the Qt and standard
# headers of what they link, those in KINOLOOM_TEST_PRECOMPILE, and last KINOLOOM_TEST_PRELUDE, the
# header every test source reads first, found on the tests' include path (tests/CMakeLists.txt sets
# both).

# Compiles `target`, which links the targets that follow, against a precompiled header of its own.
function(kinoloom_test_precompile target)
  if(CMAKE_DISABLE_PRECOMPILE_HEADERS)
    kinoloom_test_prelude(${target} "")
    return()
  endif()
  kinoloom_precompile(${target} HEADERS ${KINOLOOM_TEST_PRECOMPILE} BELOW ${ARGN})
  target_precompile_headers(${target} PRIVATE "\"${KINOLOOM_TEST_PRELUDE}\"")
endfunction()

# Makes `name`, a target wanted only for the precompiled header of the test programs that link
# the targets that follow. The compiler refuses a precompiled header made with a macro that a
# source compiled against it lacks, so it is made by no library of the tests: a shared one
# defines its own <library>_EXPORTS.
function(kinoloom_test_headers name)
  if(CMAKE_DISABLE_PRECOMPILE_HEADERS)
    return()
  endif()
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// Made by CMake: ${name} is wanted for its precompiled header alone.\n")
  add_library(${name} OBJECT ${source})
  target_link_libraries(${name} PRIVATE ${ARGN})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTORCC OFF)
  kinoloom_test_precompile(${name} ${ARGN})
endfunction()

# Compiles `target` against the precompiled header of `headers`, a target of kinoloom_test_headers
# that links what it links, or where there is none with KINOLOOM_TEST_PRELUDE alone ahead of each
# source.
function(kinoloom_test_prelude target headers)
  if(headers AND TARGET ${headers})
    target_precompile_headers(${target} REUSE_FROM ${headers})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      # A test program includes moc's output in its own source; what the generator compiles beside
      # it is empty, and would take longer loading the precompiled header than compiling alone.
      set(autogen_folder ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen)
      set_source_files_properties(${autogen_folder}/mocs_compilation.cpp TARGET_DIRECTORY ${target}
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  else()
    # Only the target's own sources: moc's empty one would parse all of Qt Test for nothing.
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    foreach(source IN LISTS sources)
      set_property(SOURCE ${source} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS
        -include ${KINOLOOM_TEST_PRELUDE})
    endforeach()
  endif()
endfunction()
