# Shared helpers for every folder's CMakeLists.txt.
include_guard(GLOBAL)

# Platform modules are shared libraries so a host and the bundles it loads
# share one class registry, one preference store and one main queue.
#   kq_add_module(core SOURCES a.cpp b.cpp DEPS kq_x PRIVATE_DEPS pkg)
function(kq_add_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(kq_${name} SHARED ${M_SOURCES})
  target_include_directories(kq_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(kq_${name} PUBLIC ${M_DEPS} PRIVATE ${M_PRIVATE_DEPS})
endfunction()

# A component is one library that its executables and tests link: shared, so
# its code is on disk once however many programs and tests use it. STATIC
# keeps a library whose symbols are hidden (it is built into bundles, each
# with its own copy) a static one, as is every library of the fuzz build.
#   kq_add_library(registry_store [STATIC] SOURCES ... DEPS ...)
function(kq_add_library name)
  cmake_parse_arguments(M "STATIC" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  # A library over a static one (GoogleTest, the test helpers) is static
  # too: a shared one would carry a second copy of that one's state.
  set(kind SHARED)
  if(KQ_FUZZ OR M_STATIC)
    set(kind STATIC)
  endif()
  foreach(dep IN LISTS M_DEPS M_PRIVATE_DEPS)
    if(dep MATCHES "^GTest::")
      set(kind STATIC)
    elseif(TARGET ${dep})
      get_target_property(dep_type ${dep} TYPE)
      if(dep_type STREQUAL "STATIC_LIBRARY")
        set(kind STATIC)
      endif()
    endif()
  endforeach()
  add_library(${name} ${kind} ${M_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${M_DEPS} PRIVATE ${M_PRIVATE_DEPS})
endfunction()

# One GoogleTest binary per component or module; ctest -j runs its cases in parallel.
#   kq_add_test(dispatch_tests SOURCES ... LIBS ... [LABELS integration] [SERIAL <gtest filter>])
# The cases SERIAL names run with no other test beside them (cases whose timing a full machine upsets).
function(kq_add_test name)
  if(NOT KQ_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "SERIAL" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES KQ_NOT_A_PROGRAM ON)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  # ctest lists each binary's cases when it starts; on a loaded machine a large sanitized binary
  # takes longer than the default five seconds to list them.
  if(T_SERIAL)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 TEST_FILTER "-${T_SERIAL}"
                         PROPERTIES LABELS "${T_LABELS}")
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 TEST_FILTER "${T_SERIAL}"
                         PROPERTIES LABELS "${T_LABELS}" RUN_SERIAL TRUE)
  elseif(T_LABELS)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 PROPERTIES LABELS "${T_LABELS}")
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)
  endif()
endfunction()

# The WPCodable classes of wire schemas (see docs/wire-schemas.md), written
# at build time into the build tree and compiled into `target`. Code includes
# a schema's classes by the schema's path with .h for .proto. protoc checks
# each schema first, so every one stays a proto2 file any peer can compile.
# Call it where the target is made: CMake gives a generated source its rule
# only in the folder of the target that lists it.
#   kq_add_wire_schemas(kq_passes_kit SCHEMAS QAFProtoMessages.proto)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(KQ_PROTOC protoc REQUIRED)
function(kq_add_wire_schemas target)
  cmake_parse_arguments(W "" "" "SCHEMAS" ${ARGN})
  set(root ${PROJECT_BINARY_DIR}/wire)
  set(tool ${PROJECT_SOURCE_DIR}/platform/proto/wire_schema.py)
  foreach(schema IN LISTS W_SCHEMAS)
    get_filename_component(path ${schema} ABSOLUTE)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${path})
    string(REGEX REPLACE "[.]proto$" "" stem ${rel})
    get_filename_component(dir ${root}/${stem} DIRECTORY)
    add_custom_command(
      OUTPUT ${root}/${stem}.h ${root}/${stem}.wire.cpp
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${KQ_PROTOC} -I ${PROJECT_SOURCE_DIR} --descriptor_set_out=${root}/${stem}.desc ${rel}
      COMMAND ${Python3_EXECUTABLE} ${tool} ${path} ${root}/${stem}.h ${root}/${stem}.wire.cpp ${stem}.h
      DEPENDS ${path} ${tool} ${PROJECT_SOURCE_DIR}/platform/proto/wire.proto
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      COMMENT "Writing the wire classes of ${rel}"
      VERBATIM)
    target_sources(${target} PRIVATE ${root}/${stem}.wire.cpp ${root}/${stem}.h)
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# Benchmarks are built, never run by CI.
function(kq_add_benchmark name)
  if(NOT KQ_BUILD_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  set_target_properties(${name} PROPERTIES KQ_NOT_A_PROGRAM ON)
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# A fuzz target (fuzz/KQFuzzTarget.h): a libFuzzer binary with KQ_FUZZ=ON,
# otherwise a plain test that replays its seeds and a fixed number of
# mutations (3000, or REPLAY_MUTATIONS for a slow decoder).
#   kq_add_fuzz_target(fuzz_plist SOURCES PlistFuzz.cpp LIBS kq_plist)
function(kq_add_fuzz_target name)
  cmake_parse_arguments(F "" "REPLAY_MUTATIONS" "SOURCES;LIBS" ${ARGN})
  if(KQ_FUZZ)
    add_executable(${name} ${F_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/KQFuzzSupport.cpp)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  elseif(KQ_BUILD_TESTS)
    add_executable(${name} ${F_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/KQFuzzReplay.cpp)
    add_test(NAME ${name}.replay COMMAND ${name} ${F_REPLAY_MUTATIONS})
  else()
    return()
  endif()
  set_target_properties(${name} PROPERTIES KQ_NOT_A_PROGRAM ON)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  set_property(GLOBAL APPEND PROPERTY KQ_FUZZ_TARGETS ${name})
endfunction()

# Every executable under `dir`.
function(kq_executables_in dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  set(found)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      list(APPEND found ${target})
    endif()
  endforeach()
  foreach(sub ${subdirs})
    kq_executables_in(${sub} more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The programs under `dir`: every executable but test binaries, benchmarks,
# fuzz targets and the helpers tests start (sources under a tests/ folder).
function(kq_programs_in dir out)
  kq_executables_in(${dir} executables)
  set(found)
  foreach(target ${executables})
    get_target_property(skip ${target} KQ_NOT_A_PROGRAM)
    get_target_property(sources ${target} SOURCES)
    list(GET sources 0 first)
    if(NOT skip AND NOT first MATCHES "^tests/|/tests/")
      list(APPEND found ${target})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The address sanitizer's defaults (cmake/sanitizer/defaults.cpp) go into
# every executable of a sanitized build: the runtime takes them only from the
# executable itself, and so they hold however a program is started. The check
# beside them exits with threads that hold dynamic thread-local blocks.
function(kq_add_sanitizer_defaults)
  if(NOT (KQ_FUZZ OR (KQ_SANITIZE AND NOT KQ_SANITIZE STREQUAL "thread")))
    return()
  endif()
  if(KQ_BUILD_TESTS)
    find_package(Threads REQUIRED)
    add_library(kq_dynamic_tls_module MODULE ${PROJECT_SOURCE_DIR}/cmake/sanitizer/DynamicTLSModule.cpp)
    add_executable(kq_dynamic_tls_exit ${PROJECT_SOURCE_DIR}/cmake/sanitizer/DynamicTLSExit.cpp)
    set_target_properties(kq_dynamic_tls_exit PROPERTIES KQ_NOT_A_PROGRAM ON)
    target_link_libraries(kq_dynamic_tls_exit PRIVATE ${CMAKE_DL_LIBS} Threads::Threads)
    add_test(NAME sanitizer.exit-with-dynamic-thread-locals
             COMMAND kq_dynamic_tls_exit $<TARGET_FILE:kq_dynamic_tls_module>)
  endif()
  kq_executables_in(${PROJECT_SOURCE_DIR} executables)
  foreach(target ${executables})
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/sanitizer/defaults.cpp)
  endforeach()
endfunction()

# Every program answers --help with its usage (exit 0), which names it, says
# what it is and names every option its command line takes, and an unknown
# argument with the usage and exit status 2 (cmake/usage-check.sh, which reads
# the options from the program's sources), one test each.
function(kq_add_usage_checks)
  if(NOT KQ_BUILD_TESTS)
    return()
  endif()
  kq_programs_in(${PROJECT_SOURCE_DIR} programs)
  foreach(program ${programs})
    get_target_property(folder ${program} SOURCE_DIR)
    get_target_property(listed ${program} SOURCES)
    set(sources)
    foreach(source ${listed})
      if(source MATCHES "^\\$<")
        continue()
      endif()
      if(NOT IS_ABSOLUTE ${source})
        set(source ${folder}/${source})
      endif()
      list(APPEND sources ${source})
    endforeach()
    add_test(NAME ${program}.usage
             COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/usage-check.sh $<TARGET_FILE:${program}>
                     ${CMAKE_BINARY_DIR}/usage-check/${program} ${PROJECT_SOURCE_DIR} ${sources})
    set_tests_properties(${program}.usage PROPERTIES LABELS integration)
  endforeach()
endfunction()

# Every shipped example (a session or example script with a set-up block,
# docs/examples.md) played on a fresh root by `scripts/run.sh example`, one
# test each under the example's path; the list itself, which fails while a
# session has no set-up block; the scan for keys in reports, on its fixture;
# the picture gallery's output; and `scripts/run.sh pair`'s own output.
function(kq_add_example_checks)
  if(NOT KQ_BUILD_TESTS)
    return()
  endif()
  # An app's folder or an extension's (one level down) holds them.
  set(patterns)
  foreach(folder * */*)
    list(APPEND patterns ${folder}/sessions/*.json ${folder}/examples/*.json ${folder}/examples/*.sh)
  endforeach()
  list(TRANSFORM patterns PREPEND ${PROJECT_SOURCE_DIR}/)
  file(GLOB candidates CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR} ${patterns})
  foreach(example ${candidates})
    if(example MATCHES "^build")
      continue()
    endif()
    file(READ ${PROJECT_SOURCE_DIR}/${example} text)
    if(NOT text MATCHES "\"setup\"|\n# setup:\n")
      continue()
    endif()
    # An example that takes pictures keeps them, and its layout check reads their view trees after it.
    set(pictures)
    if(text MATCHES "\"picture\"|--png")
      string(REPLACE "/" "-" kept ${example})
      set(pictures ${CMAKE_BINARY_DIR}/Testing/pictures/${kept})
    endif()
    add_test(NAME example:${example}
             COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/example-check.sh ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR} ${example} ${pictures})
    # A set-up may pair two watches and play two sessions before its own. Each stands up the whole
    # system (the launch host, its daemons, the simulated watch and the app), so it counts as three
    # of ctest's slots: a dozen at once overload the machine until their pairings run out of time.
    set_tests_properties(example:${example} PROPERTIES LABELS integration TIMEOUT 900 PROCESSORS 3)
    if(pictures)
      set_tests_properties(example:${example} PROPERTIES FIXTURES_SETUP pictures:${example})
      add_test(NAME layout:${example} COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/layout-check.sh ${CMAKE_BINARY_DIR} ${pictures} ${example})
      set_tests_properties(layout:${example} PROPERTIES LABELS integration FIXTURES_REQUIRED pictures:${example})
    endif()
  endforeach()
  add_test(NAME examples.reportKeys COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/report-keys-check.sh ${PROJECT_SOURCE_DIR})
  add_test(NAME examples.list COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/run.sh example)
  set_tests_properties(examples.list PROPERTIES LABELS integration)
  # The picture gallery of two examples, in a folder of its own.
  add_test(NAME run.screens COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/screens-check.sh ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR})
  set_tests_properties(run.screens PROPERTIES LABELS integration TIMEOUT 600 PROCESSORS 3)
  # The main job's own output: short, and exit 3 when a client's sync fails (its time cut to nothing).
  # The passing run gives each client two minutes, not a user's ten seconds, so a loaded machine holds it.
  add_test(NAME run.pair COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/pair-check.sh ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR} 0 120)
  add_test(NAME run.pair.failedClient
           COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/pair-check.sh ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR} 3 0.001)
  set_tests_properties(run.pair run.pair.failedClient PROPERTIES LABELS integration TIMEOUT 600)
  # A pair stopped by a signal once it has begun exits 130 or 143; the plain run stopped by Ctrl-C, 0.
  add_test(NAME run.stopped COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/stop-check.sh ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR})
  set_tests_properties(run.stopped PROPERTIES LABELS integration TIMEOUT 900)
  # scripts/test.sh's own output over a large suite with a failure: a few lines, the failure's words, the summary.
  add_test(NAME scripts.testOutput COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/test-output-check.sh ${PROJECT_SOURCE_DIR})
endfunction()

# A resource removed from the sources goes from the build folder too, so a build
# that is not clean finds only what a clean one would. Runs at configure time:
# the copies' globs are CONFIGURE_DEPENDS, so a removal configures again.
function(kq_forget_removed_copies manifest dest_dir source_dir)
  set(now)
  foreach(resource ${ARGN})
    file(RELATIVE_PATH relative ${source_dir} ${resource})
    list(APPEND now ${relative})
  endforeach()
  if(EXISTS ${manifest})
    file(STRINGS ${manifest} before)
    foreach(relative ${before})
      if(NOT relative IN_LIST now)
        file(REMOVE ${dest_dir}/${relative})
      endif()
    endforeach()
  endif()
  list(JOIN now "\n" lines)
  file(WRITE ${manifest} "${lines}\n")
endfunction()

# Copies every file below `source_dir` beside the current folder's outputs,
# where a main bundle finds its resources, under the target `name`.
#   kq_copy_resources(zizazi_resources ${CMAKE_CURRENT_SOURCE_DIR}/resources)
function(kq_copy_resources name source_dir)
  file(GLOB_RECURSE resources CONFIGURE_DEPENDS ${source_dir}/*)
  kq_forget_removed_copies(${CMAKE_CURRENT_BINARY_DIR}/${name}.copied.txt ${CMAKE_CURRENT_BINARY_DIR} ${source_dir} ${resources})
  set(copies)
  foreach(resource ${resources})
    file(RELATIVE_PATH relative ${source_dir} ${resource})
    add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${relative}
      COMMAND ${CMAKE_COMMAND} -E copy ${resource} ${CMAKE_CURRENT_BINARY_DIR}/${relative}
      DEPENDS ${resource})
    list(APPEND copies ${CMAKE_CURRENT_BINARY_DIR}/${relative})
  endforeach()
  add_custom_target(${name} ALL DEPENDS ${copies})
endfunction()

macro(kq_add_optional_subdirectories)
  foreach(dir ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endmacro()

# A loadable bundle "<name>.bundle" assembled in the build tree (under
# bundles/ unless OUTPUT_DIR says otherwise): its Bundle.plist, the shared
# object lib<name>.so (a MODULE with hidden visibility: only what is marked
# KQ_BUNDLE_EXPORT is exported) and the RESOURCES folder's contents. The
# same sources also make the OBJECT library <name>_objects for tests.
#   kq_add_bundle(ZEBPane INFO Bundle.plist SOURCES a.cpp LIBS kq_ui RESOURCES Resources)
function(kq_add_bundle name)
  cmake_parse_arguments(B "" "INFO;RESOURCES;OUTPUT_DIR" "SOURCES;LIBS" ${ARGN})
  if(NOT B_OUTPUT_DIR)
    set(B_OUTPUT_DIR ${CMAKE_BINARY_DIR}/bundles)
  endif()
  set(dir ${B_OUTPUT_DIR}/${name}.bundle)
  # A platform module's code comes from its shared library: a copy built into a
  # bundle would be a second definition in every host that links the module.
  if(NOT CMAKE_CURRENT_SOURCE_DIR MATCHES "^${PROJECT_SOURCE_DIR}/platform/")
    foreach(source ${B_SOURCES})
      if(source MATCHES "^${PROJECT_SOURCE_DIR}/platform/")
        message(FATAL_ERROR "${name} builds ${source} into itself: link that module's library instead")
      endif()
    endforeach()
  endif()
  add_library(${name}_objects OBJECT ${B_SOURCES})
  set_target_properties(${name}_objects PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${name}_objects PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name}_objects PUBLIC ${B_LIBS})
  add_library(${name} MODULE $<TARGET_OBJECTS:${name}_objects>)
  target_link_libraries(${name} PRIVATE ${B_LIBS})
  set_target_properties(${name} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${dir}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    KQ_BUNDLE_DIR ${dir})
  # Code of static libraries linked in stays the bundle's own.
  target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL)
  add_custom_command(OUTPUT ${dir}/Bundle.plist
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_CURRENT_SOURCE_DIR}/${B_INFO} ${dir}/Bundle.plist
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${B_INFO}
    VERBATIM)
  set(files ${dir}/Bundle.plist)
  if(B_RESOURCES)
    file(GLOB_RECURSE resources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${B_RESOURCES}/*)
    kq_forget_removed_copies(${CMAKE_CURRENT_BINARY_DIR}/${name}.copied.txt ${dir}
      ${CMAKE_CURRENT_SOURCE_DIR}/${B_RESOURCES} ${resources})
    set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}.resources.stamp)
    add_custom_command(OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_CURRENT_SOURCE_DIR}/${B_RESOURCES} ${dir}
      COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
      DEPENDS ${resources}
      VERBATIM)
    list(APPEND files ${stamp})
  endif()
  add_custom_target(${name}_files DEPENDS ${files})
  add_dependencies(${name} ${name}_files)
endfunction()
