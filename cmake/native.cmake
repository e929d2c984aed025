# Native build: the portable logic, its unit tests (with fakes of the platform) and benchmarks.
# The tests need GoogleTest (scripts/bootstrap test); the library, the tool and their install
# do not, so that a machine with the native set alone builds and installs them.
option(TARNIX_BUILD_TESTS "Build the native tests where GoogleTest is there" ON)
set(TARNIX_TESTS OFF)
if(TARNIX_BUILD_TESTS)
  find_package(GTest QUIET)
  set(TARNIX_TESTS ${GTest_FOUND})
endif()
find_package(benchmark QUIET)

if(TARNIX_SANITIZE)
  set(sanitize -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_compile_options(tarnix_logic PUBLIC ${sanitize})
  target_link_options(tarnix_logic PUBLIC ${sanitize})
endif()

include(cmake/string_table.cmake)
target_include_directories(tarnix_logic PRIVATE ${CMAKE_BINARY_DIR}/generated)

enable_testing()
if(TARNIX_BUILD_TESTS AND NOT TARNIX_TESTS)
  add_test(NAME tests_need_googletest COMMAND sh -c "echo 'GoogleTest is missing: scripts/bootstrap test' >&2; exit 1")
endif()
if(TARNIX_TESTS)
# A GoogleTest program where no test passed, or one skipped, has shown nothing.
set(gtest_ran_nothing "\\[  SKIPPED \\]|\\[  PASSED  \\] 0 tests")
file(GLOB fake_sources CONFIGURE_DEPENDS tests/unit/fakes/*.cpp)
add_library(tarnix_fakes STATIC ${fake_sources})
target_include_directories(tarnix_fakes PUBLIC tests/unit)
target_link_libraries(tarnix_fakes PUBLIC tarnix_logic)
file(GLOB unit_sources CONFIGURE_DEPENDS tests/unit/*.cpp)
add_executable(unit ${unit_sources})
target_include_directories(unit PRIVATE tests/unit)
# The registry scripts are generated from the class table; the unit tests run the same ones.
find_program(PYTHON3 python3 REQUIRED)
set(gen ${CMAKE_BINARY_DIR}/generated)
add_custom_command(
  OUTPUT ${gen}/registry.rc ${gen}/class_table.inc
  COMMAND ${PYTHON3} ${CMAKE_SOURCE_DIR}/cmake/classes.py ${CMAKE_SOURCE_DIR} scripts ${gen}
  DEPENDS ${CMAKE_SOURCE_DIR}/cmake/classes.py ${CMAKE_SOURCE_DIR}/resources/classes.txt
          ${CMAKE_SOURCE_DIR}/resources/tarnix.idl ${CMAKE_SOURCE_DIR}/resources/tarnix.rc
  COMMENT "Registry scripts from resources/classes.txt")
add_custom_target(tarnix_classes DEPENDS ${gen}/registry.rc ${gen}/class_table.inc)
add_dependencies(unit tarnix_classes)
target_compile_definitions(unit PRIVATE TARNIX_SOURCE_DIR="${CMAKE_SOURCE_DIR}" TARNIX_SCRIPTS_DIR="${gen}")
target_compile_options(unit PRIVATE ${TARNIX_WARNINGS})
target_link_libraries(unit PRIVATE tarnix_fakes GTest::gtest GTest::gmock GTest::gtest_main)
add_test(NAME unit COMMAND unit)
set_tests_properties(unit PROPERTIES FAIL_REGULAR_EXPRESSION "${gtest_ran_nothing}")
# The checked-in case-folding table is what Debian's Python derives from its Unicode data.
find_program(DEBIAN_PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
add_test(NAME case_folding_current COMMAND ${DEBIAN_PYTHON3} ${CMAKE_SOURCE_DIR}/cmake/case_folding.py --check
                                           ${CMAKE_SOURCE_DIR}/platform/posix/case_folding.inc)

if(benchmark_FOUND AND NOT TARNIX_SANITIZE)
  file(GLOB bench_sources CONFIGURE_DEPENDS bench/*.cpp)
  if(bench_sources)
    add_executable(tarnix_bench ${bench_sources})
    target_include_directories(tarnix_bench PRIVATE tests/unit)
    target_link_libraries(tarnix_bench PRIVATE tarnix_fakes benchmark::benchmark benchmark::benchmark_main)
  endif()
endif()
endif()

# libtarnix.so: the C API (capi/) over the logic and platform/posix/. Only the tarnix_* calls
# of include/tarnix/tarnix.h are exported; the logic's C++ symbols stay inside.
include(GNUInstallDirs)
file(GLOB capi_sources CONFIGURE_DEPENDS capi/*.cpp)
add_library(libtarnix SHARED ${capi_sources})
set_target_properties(libtarnix PROPERTIES
  OUTPUT_NAME tarnix VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_include_directories(libtarnix PUBLIC $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/include>
                                            $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
target_compile_definitions(libtarnix PRIVATE TARNIX_BUILDING_LIBRARY)
target_compile_options(libtarnix PRIVATE ${TARNIX_WARNINGS})
target_link_options(libtarnix PRIVATE -Wl,--exclude-libs,ALL -Wl,--no-undefined)
target_link_libraries(libtarnix PRIVATE tarnix_logic)
target_compile_definitions(libtarnix PRIVATE TARNIX_BUILD_VERSION="${PROJECT_VERSION}")

# The library as a package: the version script exports tarnix_* under a version node and
# keeps every other symbol local (the standard library's unique-bound ones would also pin the
# library in memory, so that dlclose could not unload it); the install is stripped.
set(tarnix_map ${CMAKE_SOURCE_DIR}/cmake/libtarnix.map)
target_link_options(libtarnix PRIVATE -Wl,--version-script=${tarnix_map})
set_property(TARGET libtarnix APPEND PROPERTY LINK_DEPENDS ${tarnix_map})
# A call of the header in no version node (or a node naming no call) fails the build.
find_program(PYTHON3 python3 REQUIRED)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/symbol_map.checked
  COMMAND ${PYTHON3} ${CMAKE_SOURCE_DIR}/cmake/symbol_map.py ${CMAKE_SOURCE_DIR}/include/tarnix/tarnix.h ${tarnix_map}
          --stamp ${CMAKE_BINARY_DIR}/symbol_map.checked
  DEPENDS ${CMAKE_SOURCE_DIR}/cmake/symbol_map.py ${CMAKE_SOURCE_DIR}/include/tarnix/tarnix.h ${tarnix_map}
  COMMENT "Every call of tarnix.h under its version node")
add_custom_target(tarnix_symbol_map DEPENDS ${CMAKE_BINARY_DIR}/symbol_map.checked)
add_dependencies(libtarnix tarnix_symbol_map)
install(CODE "set(CMAKE_INSTALL_DO_STRIP TRUE)")

# The tarnix tool: a program of the C API like any other (cli/ includes only tarnix.h).
file(GLOB cli_sources CONFIGURE_DEPENDS cli/*.cpp)
add_executable(tarnix_cli ${cli_sources})
set_target_properties(tarnix_cli PROPERTIES OUTPUT_NAME tarnix RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
  INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
target_include_directories(tarnix_cli PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(tarnix_cli PRIVATE ${TARNIX_WARNINGS})
# It carries the C API and the C++ runtime in itself: a script that runs it in a loop then pays
# for no shared C++ runtime at each start, and the tool starts about as fast as a C program.
add_library(tarnix_capi_static STATIC ${capi_sources})
target_include_directories(tarnix_capi_static PUBLIC ${CMAKE_SOURCE_DIR}/include)
target_compile_options(tarnix_capi_static PRIVATE ${TARNIX_WARNINGS})
target_link_libraries(tarnix_capi_static PRIVATE tarnix_logic)
target_compile_definitions(tarnix_capi_static PRIVATE TARNIX_BUILD_VERSION="${PROJECT_VERSION}")
target_link_libraries(tarnix_cli PRIVATE tarnix_capi_static)
# A position-independent executable, as Debian builds its programs: a fixed address would save
# the loader its relative relocations at every start, but would give up the randomised layout
# of a program that reads devices and files it does not control.
if(NOT TARNIX_SANITIZE)
  target_link_options(tarnix_cli PRIVATE -static-libstdc++ -static-libgcc)
endif()
# It loads no library of ours, so it needs no run path: an empty one would send the loader
# looking for the C library in the current folder first.
set_target_properties(tarnix_cli PROPERTIES INSTALL_RPATH "" SKIP_BUILD_RPATH ON)

# Programs of the C API do not link the logic: they take the sanitizers' runtime themselves.
if(TARNIX_SANITIZE)
  target_compile_options(tarnix_cli PRIVATE ${sanitize})
  target_link_options(tarnix_cli PRIVATE ${sanitize})
endif()

# tarnix.pc finds its prefix from where it lies, so that an install to any --prefix or
# DESTDIR stays usable.
file(RELATIVE_PATH TARNIX_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" TARNIX_PC_TO_PREFIX "${TARNIX_PC_TO_PREFIX}")
configure_file(cmake/tarnix.pc.in ${CMAKE_BINARY_DIR}/tarnix.pc @ONLY)
install(TARGETS libtarnix LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS tarnix_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES include/tarnix/tarnix.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tarnix)
install(FILES ${CMAKE_BINARY_DIR}/tarnix.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
install(FILES LICENSE CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/tarnix)
# The manual page and the bash completion, written by the tool from its own command table.
set(tarnix_manual ${CMAKE_BINARY_DIR}/tarnix.1 ${CMAKE_BINARY_DIR}/tarnix.bash-completion)
add_custom_command(
  OUTPUT ${tarnix_manual}
  COMMAND sh -c "\"$1\" --manual-page >\"$2\" && \"$1\" --bash-completion >\"$3\"" manual
          $<TARGET_FILE:tarnix_cli> ${tarnix_manual}
  DEPENDS tarnix_cli VERBATIM
  COMMENT "tarnix(1) and its bash completion from the command table")
add_custom_target(tarnix_manual ALL DEPENDS ${tarnix_manual})
install(FILES ${CMAKE_BINARY_DIR}/tarnix.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/tarnix.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions RENAME tarnix)
# make docs: the API reference of the header, the IDL and the Python package, as HTML in
# build/native/docs; an undocumented public name fails it.
add_custom_target(tarnix_docs
  COMMAND ${PYTHON3} ${CMAKE_SOURCE_DIR}/cmake/api_reference.py ${CMAKE_SOURCE_DIR}/include/tarnix/tarnix.h
          ${CMAKE_SOURCE_DIR}/resources/tarnix.idl ${CMAKE_SOURCE_DIR}/python ${CMAKE_BINARY_DIR}/docs
  COMMENT "The API reference")
# What the install takes, built without the tests (scripts/install).
add_custom_target(tarnix_install_parts)
add_dependencies(tarnix_install_parts libtarnix tarnix_cli tarnix_manual)

if(TARNIX_TESTS)
# Native tests of the real platform that need no pty (files, processes, the tool, the install):
# tests/without_ptys/*.cpp in one GoogleTest program. tests/*_ptys/*.c: each a C program of the C API.
file(GLOB native_sources CONFIGURE_DEPENDS tests/without_ptys/*.cpp)
# The out-of-memory and out-parameter tests link the C API; without_ptys must not, so that it
# can see the library unload after dlclose.
list(FILTER native_sources EXCLUDE REGEX "capi_(memory|out_parameters)_test\\.cpp$")
add_executable(without_ptys ${native_sources} support/run_program.cpp)
target_include_directories(without_ptys PRIVATE tests/without_ptys ${CMAKE_SOURCE_DIR})
target_compile_definitions(without_ptys PRIVATE TARNIX_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                                TARNIX_CLI="$<TARGET_FILE:tarnix_cli>"
                                                TARNIX_LIBRARY="$<TARGET_FILE:libtarnix>")
target_compile_options(without_ptys PRIVATE ${TARNIX_WARNINGS})
target_link_libraries(without_ptys PRIVATE tarnix_logic GTest::gtest GTest::gmock GTest::gtest_main)
add_dependencies(without_ptys tarnix_cli libtarnix)
# A test that needs a private mount namespace runs alone: where the machine grants none (no
# CAP_SYS_ADMIN, as in many containers) it skips, which ctest reports as skipped, and the
# rest of without_ptys still counts.
set(native_needs_mounts ForScripts.AFailedSettingsWriteSaysWhy)
add_test(NAME without_ptys COMMAND without_ptys --gtest_filter=-${native_needs_mounts})
set_tests_properties(without_ptys PROPERTIES FAIL_REGULAR_EXPRESSION "${gtest_ran_nothing}")
add_test(NAME without_ptys_mounts COMMAND without_ptys --gtest_filter=${native_needs_mounts})
set_tests_properties(without_ptys_mounts PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]"
                                                     FAIL_REGULAR_EXPRESSION "\\[  PASSED  \\] 0 tests")
# A GoogleTest program of the C API alone, linked with the library as a user's program is.
function(capi_gtest name source)
  add_executable(${name} ${source})
  target_include_directories(${name} PRIVATE tests/without_ptys)
  target_compile_definitions(${name} PRIVATE TARNIX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  target_compile_options(${name} PRIVATE ${TARNIX_WARNINGS})
  target_link_libraries(${name} PRIVATE libtarnix GTest::gtest GTest::gtest_main)
  if(TARNIX_SANITIZE)
    target_compile_options(${name} PRIVATE ${sanitize})
    target_link_options(${name} PRIVATE ${sanitize})
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES FAIL_REGULAR_EXPRESSION "${gtest_ran_nothing}")
endfunction()
capi_gtest(without_ptys_memory tests/without_ptys/capi_memory_test.cpp)
capi_gtest(without_ptys_out_parameters tests/without_ptys/capi_out_parameters_test.cpp)

file(GLOB c_test_sources CONFIGURE_DEPENDS tests/without_ptys/*.c tests/with_ptys/*.c)
foreach(src IN LISTS c_test_sources)
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  set_target_properties(${name} PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
  target_compile_options(${name} PRIVATE -Wall -Wextra -Werror -pedantic)
  target_link_libraries(${name} PRIVATE libtarnix)
  if(TARNIX_SANITIZE)
    target_compile_options(${name} PRIVATE ${sanitize})
    target_link_options(${name} PRIVATE ${sanitize})
  endif()
  target_compile_definitions(${name} PRIVATE TARNIX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_test(NAME ${name} COMMAND ${name})
endforeach()

# The version-node check against the built library, and failing for a call added to the header
# without its node.
add_test(NAME symbol_map_test COMMAND bash ${CMAKE_SOURCE_DIR}/tests/without_ptys/symbol_map_test.sh
                                      ${CMAKE_SOURCE_DIR} $<TARGET_FILE:libtarnix>)

# The manual page and the completion against the tool's command table.
add_test(NAME manual_test COMMAND bash ${CMAKE_SOURCE_DIR}/tests/without_ptys/manual_test.sh $<TARGET_FILE:tarnix_cli>
                                  ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})

# What the tool links: nothing of the standard library that its every start would pay for.
add_test(NAME tool_links_test COMMAND bash ${CMAKE_SOURCE_DIR}/tests/without_ptys/tool_links_test.sh
                                      $<TARGET_FILE:tarnix_cli>)

# The reference generator, and its failure on an undocumented name.
add_test(NAME docs_test COMMAND bash ${CMAKE_SOURCE_DIR}/tests/without_ptys/docs_test.sh ${CMAKE_SOURCE_DIR})

# The header in every language mode from C89 and C++98 up.
add_test(NAME header_modes_test COMMAND bash ${CMAKE_SOURCE_DIR}/tests/without_ptys/header_modes_test.sh
                                        ${CMAKE_C_COMPILER} ${CMAKE_CXX_COMPILER} ${CMAKE_SOURCE_DIR}/include)

# make install's result in a fresh prefix: the tool runs, and a C program builds with
# pkg-config alone and runs.
if(NOT TARNIX_SANITIZE)
  add_test(NAME install_test COMMAND bash ${CMAKE_SOURCE_DIR}/tests/without_ptys/install_test.sh ${CMAKE_BINARY_DIR}
                                          ${CMAKE_SOURCE_DIR}/tests/without_ptys/capi_test.c)
endif()


# Modem lines for ptys (which have none): preloaded into the native tests as into Wine.
add_library(cable_lines SHARED support/serialpeers/cable_lines.c)
target_link_libraries(cable_lines PRIVATE dl)

# The Python package, installed as a user would (the build into a fresh prefix, then pip into
# a virtual environment there), and its tests on ptys.
if(NOT TARNIX_SANITIZE)
  add_test(NAME python COMMAND bash ${CMAKE_SOURCE_DIR}/tests/python/run.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}
                                     $<TARGET_FILE:cable_lines>)
  # Both of the package's conditional tests have what they need here: a skip is a broken run.
  set_tests_properties(python PROPERTIES TIMEOUT 300 FAIL_REGULAR_EXPRESSION "[0-9]+ skipped|no tests ran")
  # The package is typed (py.typed): Debian's mypy holds it to --strict.
  add_test(NAME python_types COMMAND /usr/bin/python3 -m mypy --strict --cache-dir ${CMAKE_BINARY_DIR}/mypy_cache
                                     ${CMAKE_SOURCE_DIR}/python/tarnix)
endif()

# The package's declarations of the C API against the header (codes, struct layouts as C
# compiles them, every call's types), and that check against each way the two can drift.
if(NOT TARNIX_SANITIZE)
  set(declarations ${CMAKE_SOURCE_DIR}/tests/python/check_declarations)
  add_test(NAME python_declarations COMMAND ${PYTHON3} ${declarations}.py ${CMAKE_SOURCE_DIR} ${CMAKE_C_COMPILER})
  add_test(NAME python_declarations_drift COMMAND ${PYTHON3} ${declarations}_test.py ${CMAKE_SOURCE_DIR}
                                                  ${CMAKE_C_COMPILER})
endif()

# A fresh Debian root: the native set alone, make install and uninstall, the Python recipe,
# the Debian packages installed, upgraded and purged. It downloads the root once (kept in the
# build folder) and the native set each run: a few minutes, more on a small machine.
if(NOT TARNIX_SANITIZE)
  add_test(NAME debian_root COMMAND bash ${CMAKE_SOURCE_DIR}/tests/debian/root_test.sh ${CMAKE_BINARY_DIR}
                                    ${CMAKE_SOURCE_DIR})
  set_tests_properties(debian_root PROPERTIES TIMEOUT 2400)
endif()

# The Linux platform on real ptys, with peer processes on socat pairs.
file(GLOB with_ptys_sources CONFIGURE_DEPENDS tests/with_ptys/*.cpp)
add_executable(with_ptys ${with_ptys_sources} support/ptys.cpp support/run_program.cpp)
target_include_directories(with_ptys PRIVATE tests/with_ptys ${CMAKE_SOURCE_DIR})
target_compile_definitions(with_ptys PRIVATE TARNIX_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                             TARNIX_CABLE_LINES="$<TARGET_FILE:cable_lines>"
                                             TARNIX_CLI="$<TARGET_FILE:tarnix_cli>")
target_compile_options(with_ptys PRIVATE ${TARNIX_WARNINGS})
target_link_libraries(with_ptys PRIVATE tarnix_fakes libtarnix GTest::gtest GTest::gmock)
add_dependencies(with_ptys cable_lines tarnix_cli)
add_test(NAME with_ptys COMMAND with_ptys)
# Its probes wait out the 3-second quiet time many times over: about 70 seconds in all.
set_tests_properties(with_ptys PROPERTIES FAIL_REGULAR_EXPRESSION "${gtest_ran_nothing}" TIMEOUT 400)

# The serial link on Linux through the C API (scripts/bench runs it).
if(NOT TARNIX_SANITIZE)
  add_executable(bench_linux_serial bench/native/bench_linux_serial.cpp support/ptys.cpp support/run_program.cpp)
  target_include_directories(bench_linux_serial PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(bench_linux_serial PRIVATE TARNIX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  target_compile_options(bench_linux_serial PRIVATE ${TARNIX_WARNINGS})
  target_link_libraries(bench_linux_serial PRIVATE libtarnix)
  add_dependencies(bench_linux_serial tarnix_cli cable_lines)
endif()

# The C API's start-up and texts (scripts/bench runs it), with the floor they are set beside.
if(NOT TARNIX_SANITIZE)
  add_executable(bench_trivial bench/native/trivial.c)
  add_executable(bench_capi bench/native/bench_capi.cpp)
  target_compile_options(bench_capi PRIVATE ${TARNIX_WARNINGS})
  target_link_libraries(bench_capi PRIVATE libtarnix)
  add_dependencies(bench_capi tarnix_cli bench_trivial)
endif()
endif()
