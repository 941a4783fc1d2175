# Globbed sources reach the build at the next configure, but moc's code generator does not
# notice a header that joined the target later and leaves its Q_OBJECT unresolved. Writing the
# source list to a file that the generator depends on makes it run again whenever the list changes.
function(kinoloom_autogen_follows_sources target)
  get_target_property(sources ${target} SOURCES)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}.sources)
  file(CONFIGURE OUTPUT ${list_file} CONTENT "${sources}")
  set_property(TARGET ${target} APPEND PROPERTY AUTOGEN_TARGET_DEPENDS ${list_file})
endfunction()

# The layers are static libraries, so that the program stands on its own. A tree that only tests
# can make them shared (the sanitizer tree does, scripts/test): under the sanitizers each of the
# hundred test programs that took them in whole weighed up to 229 MB, and writing them was most of
# that build.
option(KINOLOOM_SHARED_LIBRARIES "Build the layers as shared libraries (a tree for tests only)" OFF)
if(KINOLOOM_SHARED_LIBRARIES)
  set(kinoloom_library_type SHARED)
  # One folder for them all, which the installed program is pointed at (src/app).
  set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)
else()
  set(kinoloom_library_type STATIC)
endif()

# One library per layer. Sources are collected from the layer's folder so that
# adding a unit means adding its .h/.cpp pair and nothing else. PRECOMPILE: the Qt and standard
# headers the layer's sources share (cmake/PrecompiledHeaders.cmake).
function(kinoloom_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;LINK;PRECOMPILE" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB found CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h
      ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.qrc)
    list(APPEND sources ${found})
  endforeach()
  list(FILTER sources INCLUDE REGEX "\\.(cpp|qrc)$|\\.h$")
  set(has_cpp ${sources})
  list(FILTER has_cpp INCLUDE REGEX "\\.cpp$")
  if(has_cpp)
    add_library(${name} ${kinoloom_library_type} ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    # Qt's `slots`, `signals` and `emit` are macros unless told otherwise: a parameter named
    # `slots`, read after any Qt header, silently lost its name and its value. The layers write
    # Q_SIGNALS, Q_SLOTS and Q_EMIT instead.
    target_compile_definitions(${name} PRIVATE QT_NO_KEYWORDS)
    target_link_libraries(${name} PUBLIC ${ARG_LINK})
    kinoloom_autogen_follows_sources(${name})
    kinoloom_precompile(${name} HEADERS ${ARG_PRECOMPILE} BELOW ${ARG_LINK})
    kinoloom_unity_sources(${name} ${PROJECT_SOURCE_DIR}/src)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_LINK})
  endif()
endfunction()

# Gives the tests named after `seconds` `seconds` each: ctest's limit, and Qt Test's own watchdog
# of a test function (five minutes unless told, however long ctest allows), so that on a loaded
# machine a function that renders whole films stops only where its test does.
function(kinoloom_test_timeout seconds)
  math(EXPR milliseconds "${seconds} * 1000")
  set_tests_properties(${ARGN} PROPERTIES TIMEOUT ${seconds})
  set_property(TEST ${ARGN} APPEND PROPERTY ENVIRONMENT_MODIFICATION "QTEST_FUNCTION_TIMEOUT=set:${milliseconds}")
endfunction()

# Every tests/<folder>/tst_<Family>.cpp becomes one Qt Test registered with ctest as
# <folder>/tst_<Family>. PLAYERS: the tests may make media players (see below). HEADERS: the target
# of kinoloom_test_headers whose precompiled header they share, by default one of their own.
#
# Each test is a program of its own, but with KINOLOOM_UNITY_BUILD a folder's tests are linked
# into one program, <folder>_tests, whose first argument names the test to run
# (tests/support/TestPrograms.h), and their sources are compiled eight to a unit like the
# libraries': from nothing, the hundred test programs took more processor time than all the rest of
# the build, each compiled on its own against a precompiled header of 200 MB and linked alone.
# ctest still runs each test in a process of its own.
function(kinoloom_tests folder)
  cmake_parse_arguments(ARG "PLAYERS" "TIMEOUT;HEADERS" "LINK" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/tst_*.cpp)
  set(headers ${ARG_HEADERS})
  if(NOT headers)
    string(REPLACE "/" "_" headers ${folder}_test_headers)
    kinoloom_test_headers(${headers} ${ARG_LINK} Qt6::Test)
  endif()
  if(KINOLOOM_UNITY_BUILD)
    string(REPLACE "/" "_" program ${folder}_tests)
    add_executable(${program} ${tests})
    target_link_libraries(${program} PRIVATE ${ARG_LINK} Qt6::Test)
    kinoloom_unity_sources(${program} ${CMAKE_CURRENT_SOURCE_DIR})
    kinoloom_test_prelude(${program} ${headers})
  endif()
  foreach(test_source IN LISTS tests)
    get_filename_component(test_name ${test_source} NAME_WE)
    if(KINOLOOM_UNITY_BUILD)
      add_test(NAME ${folder}/${test_name} COMMAND ${KINOLOOM_OWN_KEYRING} $<TARGET_FILE:${program}> ${test_name})
    else()
      set(target ${folder}_${test_name})
      string(REPLACE "/" "_" target ${target})
      add_executable(${target} ${test_source})
      target_link_libraries(${target} PRIVATE ${ARG_LINK} Qt6::Test)
      kinoloom_test_prelude(${target} ${headers})
      add_test(NAME ${folder}/${test_name} COMMAND ${KINOLOOM_OWN_KEYRING} $<TARGET_FILE:${target}>)
    endif()
    set_tests_properties(${folder}/${test_name} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_MEDIA_BACKEND=gstreamer;KINOLOOM_TEST_SUPPORT=${CMAKE_CURRENT_SOURCE_DIR}/support")
    kinoloom_test_timeout(${ARG_TIMEOUT} ${folder}/${test_name})
    if(ARG_PLAYERS)
      # Media players load GStreamer, whose plugins keep memory until exit; the leak suppressions
      # name those by function, which the sanitizer's fast unwinder cannot see through system
      # libraries built without frame pointers. Appended: the sanitizer run's options stay.
      set_property(TEST ${folder}/${test_name} APPEND PROPERTY
        ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::fast_unwind_on_malloc=0")
    endif()
  endforeach()
endfunction()
