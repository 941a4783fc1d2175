# A cold build spent almost half its processor time compiling the layers' three hundred sources
# one by one, each loading the precompiled header again, which for a small source cost as much as
# the parsing it saved, and instantiating the Qt templates and inline functions that the one
# beside it had. With KINOLOOM_UNITY_BUILD, a library's sources are compiled eight to a unit
# instead, in the order of their paths, so that a unit mostly holds one folder: on two processors
# they then took a quarter of the time, and a unit takes 1.1 to 1.5 times as long as one of its
# sources. A folder's tests are compiled the same way, linked into one program
# (kinoloom_tests).
#
# A developer's tree keeps it off: there a change would compile its whole unit again. scripts/test
# turns it on for CI, whose builds start from a clean clone.
#
# CMake's own UNITY_BUILD includes each source by its absolute path, which would keep the compiler
# cache from serving a clean clone in another folder; these units include them relative to the
# include folder of their layer (of the tests, tests/), as every source includes our headers.
#
# A source's file-local names (an anonymous namespace, a static function) share a unit with seven
# others, so they must differ from theirs: where two collide the build fails, never silently. A
# source that uses a header it does not include, which one before it in the unit does, builds
# here and fails in a tree without units, as a developer's is.
option(KINOLOOM_UNITY_BUILD "Compile sources eight to a unit and link each folder's tests into one program (faster from nothing)" OFF)
set(KINOLOOM_UNITY_BATCH 8)

# Compiles the .cpp sources of `target`, which lie under `root`, in units of KINOLOOM_UNITY_BATCH
# that include them by their paths relative to `root`. A source with options of its own keeps
# its own compile.
function(kinoloom_unity_sources target root)
  if(NOT KINOLOOM_UNITY_BUILD)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(SORT sources)
  set(batched)
  foreach(source IN LISTS sources)
    get_source_file_property(definitions ${source} COMPILE_DEFINITIONS)
    if(NOT definitions)
      list(APPEND batched ${source})
    endif()
  endforeach()
  list(LENGTH batched total)
  set(unit 0)
  set(content "")
  set(taken 0)
  foreach(source IN LISTS batched)
    file(RELATIVE_PATH relative ${root} ${source})
    string(APPEND content "#include \"${relative}\"\n")
    set_source_files_properties(${source} PROPERTIES HEADER_FILE_ONLY ON)
    math(EXPR taken "${taken} + 1")
    math(EXPR in_unit "${taken} % ${KINOLOOM_UNITY_BATCH}")
    if(in_unit EQUAL 0 OR taken EQUAL total)
      set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_units/unit-${unit}.cpp)
      # Written only when it changes, so that configuring again compiles nothing.
      file(CONFIGURE OUTPUT ${file} CONTENT "// Made by CMake: sources of ${target} compiled as one.\n${content}")
      target_sources(${target} PRIVATE ${file})
      # GCC takes an included source for a header and warns of every coroutine frame that holds
      # a type of the source's anonymous namespace, which is sound where the source is the unit.
      set_source_files_properties(${file} PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage SKIP_AUTOGEN ON)
      math(EXPR unit "${unit} + 1")
      set(content "")
    endif()
  endforeach()
endfunction()
