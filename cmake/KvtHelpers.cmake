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
  if(TARGET KvtTestPch OR NOT KVT_BATCHED_BUILD)
    return()
  endif()
  add_executable(KvtTestPch EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/cmake/TestPch.cpp)
  # Beside the tests, never in the program folder.
  set_target_properties(KvtTestPch PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests-bin)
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
  # A batched tree compiles the tests' own code unoptimised, as the sanitizer
  # trees do: the code under test keeps its optimisation.
  if(KVT_BATCHED_BUILD)
    target_compile_options(${name} PRIVATE -O0)
  endif()
endfunction()

# The one way to declare a test program:
#   kvt_add_test(NAME SOURCES files... [LIBS targets...] [LABELS asan tsan]
#                [INCLUDES folders...] [DEPENDS targets...] [DEFINES defs...])
# SOURCES are relative to the calling folder (or absolute); a missing one
# fails the configure step. LIBS are linked besides GoogleTest and its main;
# INCLUDES are folders of test helpers besides tests/support (which every
# test sees); DEPENDS are programs the test starts; DEFINES are compile
# definitions of its sources. LABELS asan/tsan mark
# tests that the sanitizer trees of scripts/test run again. In a tree configured with KVT_TEST_LABEL, a test
# without that label is left out of the build and of ctest (its target stays
# defined, so folders may still add to it).
#
# With KVT_TEST_BUNDLES (on in a batched tree) the tests of one folder compile
# into one program as unity batches: ctest keeps one entry per test, which
# runs that program with a filter on the test's own suites. Tests with a main
# of their own, without suites found, or sharing a suite name stay apart.
function(kvt_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS;INCLUDES;DEPENDS;DEFINES" ${ARGN})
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
  set(bundled FALSE)
  if(registered AND KVT_TEST_BUNDLES)
    kvt_bundle_test(${name} bundled SOURCES ${sources} LIBS ${T_LIBS} INCLUDES ${T_INCLUDES}
                    DEPENDS ${T_DEPENDS} DEFINES ${T_DEFINES} LABELS ${T_LABELS})
  endif()
  # A bundled test keeps its own target, unbuilt: what the folder adds to it
  # (definitions, include folders, links, dependencies) goes to the bundle.
  if(registered AND NOT bundled)
    add_executable(${name} ${sources})
  else()
    add_executable(${name} EXCLUDE_FROM_ALL ${sources})
  endif()
  kvt_test_target_setup(${name} "${T_LIBS}" "${T_INCLUDES}" "${T_DEPENDS}" "${T_DEFINES}")
  if(NOT registered OR bundled)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY KVT_REGISTERED_TESTS ${name})
  kvt_register_test(${name} ${name} "" "${T_LABELS}")
endfunction()

# kvt_tessnet_beside(NAME FOLDER): the custom target NAME keeps a copy of
# libTessnet.so in FOLDER. Programs there load it first ($ORIGIN comes first
# in their search path), and the library keeps its run log and bound-card
# file beside itself: test and benchmark programs thus write into their own
# folder, never into the staged program folder.
function(kvt_tessnet_beside name folder)
  if(TARGET ${name})
    return()
  endif()
  add_custom_command(OUTPUT ${folder}/libTessnet.so
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
                     COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:Tessnet> ${folder}/libTessnet.so
                     DEPENDS Tessnet $<TARGET_FILE:Tessnet>)
  add_custom_target(${name} ALL DEPENDS ${folder}/libTessnet.so)
endfunction()

# Links, include folders, start-up programs and compile set-up of one test
# program.
function(kvt_test_target_setup target libs includes depends defines)
  target_link_libraries(${target} PRIVATE ${libs} GTest::gtest GTest::gtest_main Threads::Threads)
  # Started by hand, a test program sets itself the environment ctest gives.
  configure_file(${CMAKE_SOURCE_DIR}/tests/support/TestPaths.h.in ${CMAKE_BINARY_DIR}/tests-generated/TestPaths.h)
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/TestEnvironment.cpp)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support ${CMAKE_BINARY_DIR}/tests-generated
                                               ${includes})
  target_compile_definitions(${target} PRIVATE ${defines})
  if(depends)
    add_dependencies(${target} ${depends})
  endif()
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests-bin)
  kvt_tessnet_beside(KvtTestsTessnet ${CMAKE_BINARY_DIR}/tests-bin)
  add_dependencies(${target} KvtTestsTessnet)
  kvt_test_pch_holder()
  kvt_test_compile_setup(${target})
  if(KVT_BATCHED_BUILD)
    target_precompile_headers(${target} REUSE_FROM KvtTestPch)
  endif()
endfunction()

# The ctest entry NAME running PROGRAM (with a GoogleTest FILTER if given).
function(kvt_register_test name program filter labels)
  if(filter)
    add_test(NAME ${name} COMMAND ${program} --gtest_filter=${filter})
    # A filter that selects nothing would pass without testing anything.
    set_tests_properties(${name} PROPERTIES FAIL_REGULAR_EXPRESSION "Running 0 tests")
  else()
    add_test(NAME ${name} COMMAND ${program})
  endif()
  # The property wins over ctest's --timeout: under a sanitizer a test runs
  # several times slower, the more so on a loaded machine, and gets the 900 s
  # that scripts/test means for it. Only a hung test waits that long.
  set(timeout 300)
  if(KVT_SANITIZE)
    set(timeout 900)
  endif()
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KVT_TEST_BIN_DIR=${KVT_BIN_DIR};KVT_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    TIMEOUT ${timeout})
  if(labels)
    set_tests_properties(${name} PROPERTIES LABELS "${labels}")
  endif()
  # The longest tests start first (KVT_LONG_TESTS, longest first): a fresh
  # tree has no timings of its own for ctest to order by, and a long test
  # started last holds its stage alone.
  list(FIND KVT_LONG_TESTS ${name} rank)
  if(rank GREATER -1)
    list(LENGTH KVT_LONG_TESTS count)
    math(EXPR cost "(${count} - ${rank}) * 100")
    set_tests_properties(${name} PROPERTIES COST ${cost})
  endif()
endfunction()

# The suites the SOURCES declare (plain, fixture, parameterised and typed).
function(kvt_test_suites out)
  set(suites)
  foreach(src IN LISTS ARGN)
    file(READ ${src} text)
    string(REGEX MATCHALL "(^|[^A-Za-z0-9_])(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)[ \t\r\n]*\\([ \t\r\n]*[A-Za-z_][A-Za-z0-9_]*"
           hits "${text}")
    foreach(hit IN LISTS hits)
      string(REGEX REPLACE ".*\\([ \t\r\n]*" "" suite "${hit}")
      list(APPEND suites ${suite})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES suites)
  set(${out} ${suites} PARENT_SCOPE)
endfunction()

# Puts test NAME into a bundle of its folder; sets OUT to false when it has
# to stay a program of its own.
function(kvt_bundle_test name out)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS;INCLUDES;DEPENDS;DEFINES" ${ARGN})
  set(${out} FALSE PARENT_SCOPE)
  # Tests sharing one main (say, one that sets up a network namespace first)
  # may share a program; a main of a test's own keeps it alone.
  set(main_src)
  set(test_srcs)
  foreach(src IN LISTS T_SOURCES)
    file(READ ${src} text)
    if(text MATCHES "(^|\n)[ \t]*int[ \t]+main[ \t]*\\(")
      set(main_src ${src})
    else()
      list(APPEND test_srcs ${src})
    endif()
  endforeach()
  kvt_test_suites(suites ${test_srcs})
  kvt_test_suites(main_suites ${main_src})
  if(NOT suites OR main_suites)
    return()
  endif()
  string(MD5 key "${CMAKE_CURRENT_SOURCE_DIR}|${main_src}")
  set(i 0)
  while(TRUE)
    set(b ${key}_${i})
    get_property(taken GLOBAL PROPERTY KVT_B_${b}_SUITES)
    set(clash FALSE)
    foreach(s IN LISTS suites)
      if(s IN_LIST taken)
        set(clash TRUE)
      endif()
    endforeach()
    if(NOT clash)
      break()
    endif()
    math(EXPR i "${i} + 1")
  endwhile()
  get_property(known DIRECTORY PROPERTY KVT_TEST_BUNDLES)
  if(NOT b IN_LIST known)
    set_property(DIRECTORY APPEND PROPERTY KVT_TEST_BUNDLES ${b})
    if(NOT known)
      cmake_language(DEFER CALL kvt_finish_test_bundles)
    endif()
  endif()
  set_property(GLOBAL APPEND PROPERTY KVT_B_${b}_SUITES ${suites})
  set_property(GLOBAL APPEND PROPERTY KVT_B_${b}_TESTS ${name})
  foreach(what SOURCES LIBS INCLUDES DEPENDS DEFINES)
    set_property(GLOBAL APPEND PROPERTY KVT_B_${b}_${what} ${T_${what}})
  endforeach()
  set(filter)
  foreach(s IN LISTS suites)
    list(APPEND filter "${s}.*" "*/${s}.*" "${s}/*")
  endforeach()
  string(JOIN ":" filter ${filter})
  set_property(GLOBAL PROPERTY KVT_T_${name}_FILTER "${filter}")
  set_property(GLOBAL PROPERTY KVT_T_${name}_LABELS "${T_LABELS}")
  set(${out} TRUE PARENT_SCOPE)
endfunction()

# Makes the programs of the folder's bundles (deferred to the folder's end)
# and registers their tests.
function(kvt_finish_test_bundles)
  get_property(bundles DIRECTORY PROPERTY KVT_TEST_BUNDLES)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(MAKE_C_IDENTIFIER "${rel}" rel)
  set(n 0)
  foreach(b IN LISTS bundles)
    get_property(tests GLOBAL PROPERTY KVT_B_${b}_TESTS)
    foreach(what SOURCES LIBS INCLUDES DEPENDS DEFINES)
      get_property(${what} GLOBAL PROPERTY KVT_B_${b}_${what})
      list(REMOVE_DUPLICATES ${what})
    endforeach()
    list(LENGTH tests count)
    if(count EQUAL 1)
      # Alone in its bundle: its own target is the program.
      set(program ${tests})
      set_target_properties(${program} PROPERTIES EXCLUDE_FROM_ALL FALSE)
    else()
      set(program Tests_${rel}_${n})
      math(EXPR n "${n} + 1")
      add_executable(${program} ${SOURCES})
      kvt_test_target_setup(${program} "${LIBS}" "${INCLUDES}" "${DEPENDS}" "${DEFINES}")
    endif()
    # Test files share their headers' parsing and their templates' code.
    set_target_properties(${program} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 32)
    # The fixtures live in anonymous namespaces of their own files, which a
    # unity batch includes: not the header case this warning is about.
    target_compile_options(${program} PRIVATE -Wno-subobject-linkage)
    set_property(GLOBAL APPEND PROPERTY KVT_REGISTERED_TESTS ${program})
    foreach(t IN LISTS tests)
      if(NOT t STREQUAL program)
        foreach(prop COMPILE_DEFINITIONS INCLUDE_DIRECTORIES LINK_LIBRARIES MANUALLY_ADDED_DEPENDENCIES)
          get_target_property(${prop} ${t} ${prop})
        endforeach()
        target_compile_definitions(${program} PRIVATE ${COMPILE_DEFINITIONS})
        target_include_directories(${program} PRIVATE ${INCLUDE_DIRECTORIES})
        target_link_libraries(${program} PRIVATE ${LINK_LIBRARIES})
        if(MANUALLY_ADDED_DEPENDENCIES)
          add_dependencies(${program} ${MANUALLY_ADDED_DEPENDENCIES})
        endif()
      endif()
      get_property(labels GLOBAL PROPERTY KVT_T_${t}_LABELS)
      set(filter)
      if(NOT count EQUAL 1)
        get_property(filter GLOBAL PROPERTY KVT_T_${t}_FILTER)
      endif()
      kvt_register_test(${t} ${program} "${filter}" "${labels}")
    endforeach()
  endforeach()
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
