# CMake hands moc every include folder the compiler searches, the C++ standard library's and
# /usr/include among them, and moc reads whatever header it can find: for each file it went through
# all of libstdc++, which tripled the time of every moc run. The macros moc looks for come from
# Qt's headers and our own, so a small wrapper drops the compiler's own folders before calling it;
# what it writes stays the same to the byte.
function(kinoloom_moc_reads_qt_headers)
  get_target_property(moc Qt6::moc LOCATION)
  if(NOT moc)
    return() # CMake finds moc itself, as before
  endif()
  set(folders ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES} /usr/include /usr/local/include)
  list(REMOVE_DUPLICATES folders)
  list(JOIN folders "|" skipped)
  set(wrapper ${PROJECT_BINARY_DIR}/moc-reads-qt-headers)
  string(REPLACE "|" "|-I" skipped_pattern "${skipped}")
  file(CONFIGURE OUTPUT ${wrapper} @ONLY CONTENT [=[#!/bin/sh
# Made by CMake: moc without the compiler's own include folders.
for argument; do
  shift
  case "$argument" in
    -I@skipped_pattern@) continue ;;
  esac
  set -- "$@" "$argument"
done
exec '@moc@' "$@"
]=])
  file(CHMOD ${wrapper} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
  kinoloom_targets_below(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc)
      set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${wrapper})
    endif()
  endforeach()
endfunction()

# Every target defined in `folder` and the folders below it.
function(kinoloom_targets_below folder result)
  get_property(found DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(subfolder IN LISTS subfolders)
    kinoloom_targets_below(${subfolder} below)
    list(APPEND found ${below})
  endforeach()
  set(${result} ${found} PARENT_SCOPE)
endfunction()
