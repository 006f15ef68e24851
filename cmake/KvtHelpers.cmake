# kvt_add_subfolders(a b ...): adds the listed sub-folders in that order, and
# fails when a sub-folder with a CMakeLists.txt is left out of the list, so
# that a new folder never drops out of the build unnoticed.
function(kvt_add_subfolders)
  foreach(dir IN LISTS ARGN)
    add_subdirectory(${dir})
  endforeach()
  file(GLOB lists RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(list IN LISTS lists)
    get_filename_component(dir ${list} DIRECTORY)
    if(NOT dir IN_LIST ARGN)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${dir} has a CMakeLists.txt but is not listed in "
                          "${CMAKE_CURRENT_LIST_FILE}")
    endif()
  endforeach()
endfunction()

# The system headers most tests include (GoogleTest, the standard library,
# Qt), precompiled once per tree for every test program. The tests compile as
# position-independent code throughout (Qt asks for it) and without Qt's
# version tag (tests without Qt link no Qt), so that one header fits them all.
function(kvt_test_pch_holder)
  if(TARGET KvtTestPch OR NOT KVT_COLD_BUILD)
    return()
  endif()
  add_executable(KvtTestPch EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/cmake/TestPch.cpp)
  target_link_libraries(KvtTestPch PRIVATE GTest::gtest GTest::gtest_main Threads::Threads)
  kvt_test_compile_setup(KvtTestPch)
  target_precompile_headers(KvtTestPch PRIVATE
    <gtest/gtest.h>
    <algorithm> <atomic> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem>
    <fstream> <functional> <map> <memory> <mutex> <set> <sstream> <string> <thread> <vector>
    <QtCore/QDir> <QtCore/QFile> <QtCore/QString> <QtCore/QTemporaryDir>
    <QtGui/QImage> <QtGui/QPainter>
    <QtWidgets/QApplication> <QtWidgets/QMainWindow> <QtWidgets/QWidget>)
endfunction()

function(kvt_test_compile_setup name)
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  target_include_directories(${name} SYSTEM PRIVATE $<TARGET_PROPERTY:Qt6::Widgets,INTERFACE_INCLUDE_DIRECTORIES>)
  target_compile_options(${name} PRIVATE -fPIC)
  # Qt's targets add QT_NO_DEBUG outside Debug; tests without Qt get it too,
  # or the shared header would not fit them.
  target_compile_definitions(${name} PRIVATE QT_NO_VERSION_TAGGING $<$<NOT:$<CONFIG:Debug>>:QT_NO_DEBUG>)
  # A unity batch would only join the fixtures of unrelated test files.
  set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
  # A cold tree compiles the tests' own code unoptimised, as the sanitizer
  # trees do: the code under test keeps its optimisation.
  if(KVT_COLD_BUILD)
    target_compile_options(${name} PRIVATE -O0)
  endif()
endfunction()

# The one way to declare a test program:
#   kvt_add_test(NAME SOURCES files... [LIBS targets...] [LABELS asan tsan]
#                [INCLUDES folders...] [DEPENDS targets...])
# SOURCES are relative to the calling folder (or absolute); a missing one
# fails the configure step. LIBS are linked besides GoogleTest and its main;
# INCLUDES are folders of test helpers besides tests/support (which every
# test sees); DEPENDS are programs the test starts. LABELS asan/tsan mark
# tests that the sanitizer trees of scripts/test run again. In a tree configured with KVT_TEST_LABEL, a test
# without that label is left out of the build and of ctest (its target stays
# defined, so folders may still add to it).
function(kvt_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS;INCLUDES;DEPENDS" ${ARGN})
  if(T_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "kvt_add_test(${name}): unknown arguments ${T_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT T_SOURCES)
    message(FATAL_ERROR "kvt_add_test(${name}): no SOURCES")
  endif()
  set(sources)
  foreach(src IN LISTS T_SOURCES)
    get_filename_component(path ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT EXISTS ${path})
      message(FATAL_ERROR "kvt_add_test(${name}): source ${path} does not exist")
    endif()
    list(APPEND sources ${path})
  endforeach()
  set(registered TRUE)
  if(KVT_TEST_LABEL AND NOT KVT_TEST_LABEL IN_LIST T_LABELS)
    set(registered FALSE)
  endif()
  if(registered)
    add_executable(${name} ${sources})
  else()
    add_executable(${name} EXCLUDE_FROM_ALL ${sources})
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support ${T_INCLUDES})
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests-bin)
  kvt_test_pch_holder()
  kvt_test_compile_setup(${name})
  if(KVT_COLD_BUILD)
    target_precompile_headers(${name} REUSE_FROM KvtTestPch)
  endif()
  if(NOT registered)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY KVT_REGISTERED_TESTS ${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KVT_TEST_BIN_DIR=${KVT_BIN_DIR};KVT_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    TIMEOUT 300)
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

# Fails when a .cpp file under the calling folder belongs to no target
# declared there: a test file nobody declared would never run.
function(kvt_check_sources_used)
  set(used)
  set(dirs ${CMAKE_CURRENT_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(sources ${target} SOURCES)
      get_target_property(base ${target} SOURCE_DIR)
      foreach(src IN LISTS sources)
        get_filename_component(path ${src} ABSOLUTE BASE_DIR ${base})
        list(APPEND used ${path})
      endforeach()
    endforeach()
  endwhile()
  file(GLOB_RECURSE all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(src IN LISTS all)
    if(NOT src IN_LIST used)
      message(FATAL_ERROR "${src} belongs to no test program: declare it with kvt_add_test "
                          "(cmake/KvtHelpers.cmake)")
    endif()
  endforeach()
endfunction()
