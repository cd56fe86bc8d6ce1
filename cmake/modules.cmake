# Helpers shared by the module and test folders.

# Adds every direct sub-folder of DIR that has a CMakeLists.txt, in name order.
function(qn_add_module_dirs dir)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# qn_module(NAME [SOURCES ...] DEPS ...): one static library per module folder, made of the
# listed sources or, without a list, of every .cpp and .c file in the folder. The repository
# root is the include root: a module's public header is "<folder>/<module>.h", e.g. "quarn/fs/fs.h".
function(qn_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS" ${ARGN})
  # The link graph of the modules, checked for cycles by a test.
  string(REPLACE ";" "," deps_text "${M_DEPS}")
  set_property(GLOBAL APPEND PROPERTY QN_MODULE_GRAPH "${name}=${deps_text}")
  # The folder of each library, for the layer check.
  file(RELATIVE_PATH module_dir ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(GLOBAL APPEND PROPERTY QN_MODULE_DIRS "${name}=${module_dir}")
  if(NOT M_SOURCES)
    file(GLOB M_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
         ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  endif()
  if(NOT M_SOURCES)
    # A module still without sources is only its header.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${M_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${M_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${M_DEPS})
endfunction()

# qn_test(NAME SOURCES ... DEPS ... [TIMEOUT s]): one GoogleTest program, run by CTest as one
# test, from the build folder, on the null host.
function(qn_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_DEPS} qn_testsupport GTest::gtest GTest::gtest_main)
  # The test support library's precompiled GoogleTest and standard headers (tests/support); a
  # program whose options make them unusable says so in the build and compiles without them.
  get_property(pch GLOBAL PROPERTY QN_TEST_PCH)
  if(pch)
    target_precompile_headers(${name} REUSE_FROM ${pch})
    target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Winvalid-pch>)
  endif()
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  # QN_LOOPBACK_ONLY keeps every HTTP transfer of a test on this machine; QN_AUDIO_SINK plays
  # through the silent sink; FONTCONFIG_FILE shows the tests only the set-up's fonts
  # (tests/CMakeLists.txt); QN_TEST_CACHE holds the test media every program may share
  # (tests/support/media_fixtures.cpp).
  set(env "QN_HOST=null;QN_SOURCE_DIR=${CMAKE_SOURCE_DIR};QN_LOOPBACK_ONLY=1;QN_AUDIO_SINK=silent")
  list(APPEND env "QN_TEST_CACHE=${CMAKE_BINARY_DIR}/test_cache")
  if(QN_TEST_FONTS_CONF)
    list(APPEND env "FONTCONFIG_FILE=${QN_TEST_FONTS_CONF}")
  endif()
  # Under the sanitizers, leaks inside system libraries (tools/lsan_system.supp) are not ours;
  # the test and every player it starts read the same list.
  if(QN_SANITIZE)
    list(APPEND env
         "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tools/lsan_system.supp:print_suppressions=0")
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}")
endfunction()

# qn_tests_per_file(PREFIX DEPS ...): every *_test.cpp of the calling folder becomes the test
# program PREFIX_<file name without _test>, linked with DEPS. Files listed in EXCLUDE are left
# to an explicit qn_test.
function(qn_tests_per_file prefix)
  cmake_parse_arguments(P "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  list(SORT files)
  foreach(f ${files})
    get_filename_component(leaf ${f} NAME)
    if(leaf IN_LIST P_EXCLUDE)
      continue()
    endif()
    get_filename_component(stem ${f} NAME_WE)
    string(REGEX REPLACE "_test$" "" stem ${stem})
    qn_test(${prefix}_${stem}_test SOURCES ${f} DEPS ${P_DEPS})
  endforeach()
endfunction()

# qn_benchmark(NAME SOURCES ... DEPS ...): a Google Benchmark program; built with the run build,
# never run by CTest.
function(qn_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT QN_BENCHMARKS)
    return()
  endif()
  find_package(benchmark REQUIRED)
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
