# Native build: the portable logic, its unit tests (with fakes of the platform) and benchmarks.
find_package(GTest REQUIRED)
find_package(benchmark QUIET)

if(TARNIX_SANITIZE)
  set(sanitize -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_compile_options(tarnix_logic PUBLIC ${sanitize})
  target_link_options(tarnix_logic PUBLIC ${sanitize})
endif()

enable_testing()
file(GLOB fake_sources CONFIGURE_DEPENDS tests/unit/fakes/*.cpp)
add_library(tarnix_fakes STATIC ${fake_sources})
target_include_directories(tarnix_fakes PUBLIC tests/unit)
target_link_libraries(tarnix_fakes PUBLIC tarnix_logic)
file(GLOB unit_sources CONFIGURE_DEPENDS tests/unit/*.cpp)
add_executable(unit_tests ${unit_sources})
target_include_directories(unit_tests PRIVATE tests/unit)
target_compile_definitions(unit_tests PRIVATE TARNIX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
target_compile_options(unit_tests PRIVATE ${TARNIX_WARNINGS})
target_link_libraries(unit_tests PRIVATE tarnix_fakes GTest::gtest GTest::gmock GTest::gtest_main)
add_test(NAME unit_tests COMMAND unit_tests)

if(benchmark_FOUND AND NOT TARNIX_SANITIZE)
  file(GLOB bench_sources CONFIGURE_DEPENDS bench/*.cpp)
  if(bench_sources)
    add_executable(tarnix_bench ${bench_sources})
    target_include_directories(tarnix_bench PRIVATE tests/unit)
    target_link_libraries(tarnix_bench PRIVATE tarnix_fakes benchmark::benchmark benchmark::benchmark_main)
  endif()
endif()

# The Linux platform: the same interfaces over termios, sysfs and files.
file(GLOB posix_sources CONFIGURE_DEPENDS platform/posix/*.cpp)
add_library(tarnix_posix STATIC ${posix_sources})
target_link_libraries(tarnix_posix PUBLIC tarnix_logic)
target_compile_options(tarnix_posix PRIVATE ${TARNIX_WARNINGS})

# Modem lines for ptys (which have none): preloaded into the native tests as into Wine.
add_library(cable_lines SHARED tests/runtime/serialpeers/cable_lines.c)
target_link_libraries(cable_lines PRIVATE dl)

# The Linux platform on real ptys, with peer processes on socat pairs.
file(GLOB posix_test_sources CONFIGURE_DEPENDS tests/posix/*.cpp)
add_executable(posix_tests ${posix_test_sources})
target_include_directories(posix_tests PRIVATE tests/posix)
target_compile_definitions(posix_tests PRIVATE TARNIX_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                               TARNIX_CABLE_LINES="$<TARGET_FILE:cable_lines>")
target_compile_options(posix_tests PRIVATE ${TARNIX_WARNINGS})
target_link_libraries(posix_tests PRIVATE tarnix_posix tarnix_fakes GTest::gtest GTest::gmock)
add_dependencies(posix_tests cable_lines)
add_test(NAME posix_tests COMMAND posix_tests)
