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
add_dependencies(unit_tests tarnix_classes)
target_compile_definitions(unit_tests PRIVATE TARNIX_SOURCE_DIR="${CMAKE_SOURCE_DIR}" TARNIX_SCRIPTS_DIR="${gen}")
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
