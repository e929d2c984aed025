# Fuzz build (clang): the portable logic and the fakes instrumented for coverage under
# AddressSanitizer and UndefinedBehaviorSanitizer, and one libFuzzer target per source in
# tests/fuzz/. ctest replays every target over its corpus; scripts/fuzz runs them for a time.
set(sanitize -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
target_compile_options(tarnix_logic PUBLIC ${sanitize} -fsanitize=fuzzer-no-link)
target_link_options(tarnix_logic PUBLIC ${sanitize})
# The trace channel's sink (standard error) is the one platform piece the targets keep.
target_sources(tarnix_logic PRIVATE ${CMAKE_SOURCE_DIR}/platform/posix/trace.cpp)
# The settings files' text form, which its target reads, is the POSIX registry's own.
target_sources(tarnix_logic PRIVATE ${CMAKE_SOURCE_DIR}/platform/posix/settings_file.cpp
                                   ${CMAKE_SOURCE_DIR}/platform/posix/letter_case.cpp)

file(GLOB fake_sources CONFIGURE_DEPENDS tests/unit/fakes/*.cpp)
add_library(tarnix_fakes STATIC ${fake_sources})
target_include_directories(tarnix_fakes PUBLIC tests/unit)
target_link_libraries(tarnix_fakes PUBLIC tarnix_logic)

# The C API's calls of texts and lists over the logic, for the targets named c_api_*.
include(cmake/string_table.cmake)
add_library(tarnix_capi_calls STATIC capi/boundary.cpp capi/vocabulary.cpp capi/frequency.cpp
                                     platform/posix/locale.cpp platform/posix/resources.cpp)
target_include_directories(tarnix_capi_calls PUBLIC include PRIVATE ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(tarnix_capi_calls PUBLIC tarnix_logic)

enable_testing()
set(fuzz_dir ${CMAKE_SOURCE_DIR}/tests/fuzz)
file(GLOB fuzz_sources CONFIGURE_DEPENDS ${fuzz_dir}/*.cpp)
foreach(src IN LISTS fuzz_sources)
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/targets)
  target_compile_options(${name} PRIVATE ${TARNIX_WARNINGS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE tarnix_fakes)
  if(name MATCHES "^c_api_")
    target_link_libraries(${name} PRIVATE tarnix_capi_calls)
  endif()
  set(dict)
  if(EXISTS ${fuzz_dir}/${name}.dict)
    set(dict -dict=${fuzz_dir}/${name}.dict)
  endif()
  # Every input of the corpus once, the inputs of fixed faults among them.
  add_test(NAME fuzz_${name} COMMAND ${name} -runs=0 ${dict} ${fuzz_dir}/corpus/${name})
endforeach()
