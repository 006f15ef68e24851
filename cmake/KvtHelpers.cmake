# Adds each listed folder that holds a CMakeLists.txt.
function(kvt_add_folders)
  foreach(dir IN LISTS ARGN)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# Adds every direct sub-folder that holds a CMakeLists.txt, in name order.
function(kvt_add_all_subfolders)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(dir IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${dir} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# The system headers most tests include (GoogleTest, the standard library,
# Qt), precompiled once per tree for every test program. The tests compile as
# position-independent code throughout (Qt asks for it) and without Qt's
# version tag (tests without Qt link no Qt), so that one header fits them all.
function(kvt_test_pch_holder)
  if(TARGET KvtTestPch OR NOT KVT_TEST_PCH)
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
endfunction()

# A GoogleTest program registered with ctest. LABELS asan/tsan mark tests
# that the sanitizer builds of scripts/test run again. In a tree configured
# with KVT_TEST_LABEL, a test without that label is left out of the build and
# of ctest (its target stays defined, so folders may still add to it).
function(kvt_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(KVT_TEST_LABEL AND NOT KVT_TEST_LABEL IN_LIST T_LABELS)
    add_executable(${name} EXCLUDE_FROM_ALL ${T_SOURCES})
  else()
    add_executable(${name} ${T_SOURCES})
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests-bin)
  kvt_test_pch_holder()
  kvt_test_compile_setup(${name})
  if(KVT_TEST_PCH)
    target_precompile_headers(${name} REUSE_FROM KvtTestPch)
  endif()
  if(KVT_TEST_LABEL AND NOT KVT_TEST_LABEL IN_LIST T_LABELS)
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
