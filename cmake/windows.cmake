# Windows build (mingw-w64): the type library, Tarnix.dll and the runtime test hosts.
set(gen ${CMAKE_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${gen})
set(idl ${CMAKE_SOURCE_DIR}/resources/tarnix.idl)
# The LIBID the finished type library must carry: the library block's own uuid.
file(READ ${idl} idl_text)
string(REGEX MATCH "uuid\\(([0-9A-Fa-f-]+)\\)[^]]*\\][ \t\r\n]*library" libid_match "${idl_text}")
set(TARNIX_LIBID ${CMAKE_MATCH_1})
if(NOT TARNIX_LIBID)
  message(FATAL_ERROR "tarnix.idl declares no library uuid")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${idl})
set(widl ${CMAKE_COMMAND} -E env WIDL_TIME_OVERRIDE=0 ${TARNIX_WIDL} ${TARNIX_WIDL_ARCH}
    -I/usr/include/wine/wine/windows -L${TARNIX_STDOLE_DIR})
find_program(PYTHON3 python3 REQUIRED)
add_custom_command(
  OUTPUT ${gen}/tarnix.tlb ${gen}/tarnix_h.h ${gen}/tarnix_i.c
  # The library takes its place only once checked, so a wrong one fails every build.
  COMMAND ${widl} -t -o ${gen}/tarnix.tlb.unchecked ${idl}
  COMMAND ${PYTHON3} ${CMAKE_SOURCE_DIR}/cmake/check_typelib.py ${gen}/tarnix.tlb.unchecked ${TARNIX_LIBID}
  COMMAND ${CMAKE_COMMAND} -E rename ${gen}/tarnix.tlb.unchecked ${gen}/tarnix.tlb
  COMMAND ${widl} -h -o ${gen}/tarnix_h.h ${idl}
  COMMAND ${widl} -u -o ${gen}/tarnix_i.c ${idl}
  DEPENDS ${idl} ${CMAKE_SOURCE_DIR}/cmake/check_typelib.py
  COMMENT "Type library, header and GUIDs from tarnix.idl")
add_custom_target(tarnix_idl DEPENDS ${gen}/tarnix.tlb ${gen}/tarnix_h.h ${gen}/tarnix_i.c)

# The class table (resources/classes.txt) and what is generated from it: the registry scripts
# with their .rc and the C++ table here, the assembly manifest and the installer below.
set(classes_py ${CMAKE_SOURCE_DIR}/cmake/classes.py)
set(class_inputs ${CMAKE_SOURCE_DIR}/resources/classes.txt ${idl} ${CMAKE_SOURCE_DIR}/resources/tarnix.rc ${classes_py})
execute_process(COMMAND ${PYTHON3} ${classes_py} ${CMAKE_SOURCE_DIR} version
  OUTPUT_VARIABLE TARNIX_VERSION OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/tarnix.rc)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(TARNIX_ARCH x64)
else()
  set(TARNIX_ARCH x86)
endif()
add_custom_command(
  OUTPUT ${gen}/registry.rc ${gen}/class_table.inc
  COMMAND ${PYTHON3} ${classes_py} ${CMAKE_SOURCE_DIR} scripts ${gen}
  DEPENDS ${class_inputs}
  COMMENT "Registry scripts and class table from resources/classes.txt")
add_custom_target(tarnix_classes DEPENDS ${gen}/registry.rc ${gen}/class_table.inc)

# The late-bound member table of frame/win32/dispatch.cpp and the list of interfaces that the
# module's type-information cache and the objects share, from the interfaces of tarnix.idl.
set(dispatch_py ${CMAKE_SOURCE_DIR}/cmake/dispatch_table.py)
add_custom_command(
  OUTPUT ${gen}/dispatch_members.inc ${gen}/described_interfaces.h
  COMMAND ${PYTHON3} ${dispatch_py} ${idl} ${gen}/dispatch_members.inc ${gen}/described_interfaces.h
  DEPENDS ${idl} ${dispatch_py}
  COMMENT "Dispatch member table and interface list from tarnix.idl")
add_custom_target(tarnix_dispatch DEPENDS ${gen}/dispatch_members.inc ${gen}/described_interfaces.h)
set_source_files_properties(${CMAKE_SOURCE_DIR}/frame/win32/dispatch.cpp PROPERTIES
  OBJECT_DEPENDS ${gen}/dispatch_members.inc)

add_library(tarnix_guids STATIC ${gen}/tarnix_i.c)
# What every Windows program of the tests, the demo and the benches shares (support/host).
file(GLOB host_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/support/host/*.cpp)
add_library(tarnix_host STATIC ${host_sources})
target_include_directories(tarnix_host PUBLIC ${CMAKE_SOURCE_DIR} ${gen})
target_compile_definitions(tarnix_host PUBLIC WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
target_link_libraries(tarnix_host PUBLIC tarnix_guids ole32 oleaut32 uuid user32 gdi32)
add_dependencies(tarnix_host tarnix_idl)
add_dependencies(tarnix_guids tarnix_idl)

set(static_runtime -static-libgcc -static-libstdc++ -static)
set(system_libs ole32 oleaut32 uuid user32 gdi32 advapi32 shell32 comctl32 kernel32)

file(GLOB rc_parts CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/*.rc)
# The registry scripts it takes in are rewritten only when they change, beside an unchanged
# registry.rc: the inputs they come from count too.
set_source_files_properties(${CMAKE_SOURCE_DIR}/resources/tarnix.rc PROPERTIES
  OBJECT_DEPENDS "${gen}/tarnix.tlb;${gen}/registry.rc;${rc_parts};${class_inputs}")
add_library(Tarnix SHARED ${TARNIX_WINDOWS_SOURCES} ${CMAKE_SOURCE_DIR}/resources/tarnix.rc
                          ${CMAKE_SOURCE_DIR}/resources/tarnix.def)
add_dependencies(Tarnix tarnix_idl tarnix_classes tarnix_dispatch)
set_target_properties(Tarnix PROPERTIES PREFIX "" OUTPUT_NAME Tarnix
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_include_directories(Tarnix PRIVATE ${CMAKE_SOURCE_DIR} ${gen})
target_compile_definitions(Tarnix PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
target_compile_options(Tarnix PRIVATE ${TARNIX_WARNINGS})
target_link_options(Tarnix PRIVATE ${static_runtime} -Wl,--enable-stdcall-fixup)
target_link_libraries(Tarnix PRIVATE tarnix_logic tarnix_guids ${system_libs})
set(CMAKE_RC_FLAGS "${CMAKE_RC_FLAGS} -I${gen} -I${CMAKE_SOURCE_DIR}/resources")

# Registration-free activation: the assembly manifest beside the DLL, and the application
# manifest of the tests' host that depends on it.
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/Tarnix.sxs.manifest
  COMMAND ${PYTHON3} ${classes_py} ${CMAKE_SOURCE_DIR} manifest ${TARNIX_ARCH} ${CMAKE_BINARY_DIR}/Tarnix.sxs.manifest
  DEPENDS ${class_inputs}
  COMMENT "Side-by-side assembly manifest")
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/sxs_host.exe.manifest
  COMMAND ${PYTHON3} ${classes_py} ${CMAKE_SOURCE_DIR} host-manifest ${TARNIX_ARCH} Tarnix.sxs_host
          ${CMAKE_BINARY_DIR}/sxs_host.exe.manifest
  DEPENDS ${class_inputs})
add_custom_target(tarnix_manifests ALL DEPENDS ${CMAKE_BINARY_DIR}/Tarnix.sxs.manifest
                                               ${CMAKE_BINARY_DIR}/sxs_host.exe.manifest)

# The installer package: the DLL, the header, the GUIDs and the type library into Common
# Files, registered by the package's own Registry table (wixl, then msibuild for the DLL's
# version). TARNIX_VERSION has three fields, as Windows Installer compares them.
find_program(WIXL wixl REQUIRED)
find_program(MSIBUILD msibuild REQUIRED)
set(TARNIX_MSI ${CMAKE_BINARY_DIR}/Tarnix-${TARNIX_VERSION}-${TARNIX_ARCH}.msi)
add_custom_command(
  OUTPUT ${TARNIX_MSI}
  COMMAND ${PYTHON3} ${classes_py} ${CMAKE_SOURCE_DIR} package ${TARNIX_ARCH} ${CMAKE_BINARY_DIR} ${gen}/Tarnix.wxs
          ${TARNIX_MSI}
  DEPENDS ${class_inputs} Tarnix ${gen}/tarnix.tlb ${gen}/tarnix_h.h ${gen}/tarnix_i.c
  COMMENT "Installer package ${TARNIX_MSI}")
add_custom_target(tarnix_msi ALL DEPENDS ${TARNIX_MSI})

# Runtime test hosts: GoogleTest cross-built, run under Wine against the registered DLL.
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

file(GLOB runtime_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/runtime/*.cpp)
# The module context is tested on its own inside the host, on the real thread-local storage;
# the boundary with the trace channel, whose sink the host gives itself; the serial tests
# compare the boxes' texts with the library's own text of a system error.
add_executable(runtime ${runtime_sources} ${CMAKE_SOURCE_DIR}/platform/win32/module_context.cpp
                       ${CMAKE_SOURCE_DIR}/platform/trace.cpp ${CMAKE_SOURCE_DIR}/platform/win32/system_error_text.cpp)
set_target_properties(runtime PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_include_directories(runtime PRIVATE ${CMAKE_SOURCE_DIR} ${gen})
target_compile_definitions(runtime PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
target_link_options(runtime PRIVATE ${static_runtime})
target_link_libraries(runtime PRIVATE gtest gmock tarnix_host ${system_libs})
add_dependencies(runtime Tarnix)

# Small Windows programs of the tests and the demo: one executable per source file.
file(GLOB program_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/runtime/programs/*.cpp
                                            ${CMAKE_SOURCE_DIR}/demo/*.cpp ${CMAKE_SOURCE_DIR}/bench/runtime/*.cpp)
foreach(src IN LISTS program_sources)
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${gen})
  target_compile_definitions(${name} PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
  target_link_options(${name} PRIVATE ${static_runtime})
  target_link_libraries(${name} PRIVATE tarnix_host ${system_libs})
  add_dependencies(${name} Tarnix)
  # The shell's stand-in handler runs without a console, whose window would take the foreground.
  if(name STREQUAL "record_open")
    target_link_options(${name} PRIVATE -mwindows)
  endif()
endforeach()

# Tests run through scripts/wine-run, which provides the prefix, the display and registration.
enable_testing()
set(wine_run ${CMAKE_SOURCE_DIR}/scripts/wine-run)
file(GLOB runtime_scripts CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/runtime/*.sh)
foreach(script IN LISTS runtime_scripts)
  get_filename_component(name ${script} NAME_WE)
  add_test(NAME ${name} COMMAND bash ${script} ${CMAKE_BINARY_DIR})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "TARNIX_BUILD=${CMAKE_BINARY_DIR}" RUN_SERIAL TRUE)
endforeach()
set_tests_properties(trace radio_scripts PROPERTIES TIMEOUT 300)
# Deployment (registration-free, per user, installer) in a fresh prefix of this build's own:
# made first, ended last; the tests between run in this order, each from nothing registered.
set(deploy ${CMAKE_SOURCE_DIR}/tests/runtime/deploy)
add_test(NAME deploy_prefix COMMAND bash ${deploy}/prefix.sh ${CMAKE_BINARY_DIR})
add_test(NAME deploy_end COMMAND bash ${deploy}/prefix.sh ${CMAKE_BINARY_DIR} stop)
set_tests_properties(deploy_prefix PROPERTIES FIXTURES_SETUP deploy RUN_SERIAL TRUE)
set_tests_properties(deploy_end PROPERTIES FIXTURES_CLEANUP deploy RUN_SERIAL TRUE)
# both_packages needs the other build's package: the 32-bit one beside this 64-bit build.
set(deploy_args_installer ${TARNIX_MSI})
set(deploy_tests side_by_side per_user installer)
if(TARNIX_ARCH STREQUAL "x64")
  list(APPEND deploy_tests both_packages)
  set(deploy_args_both_packages ${TARNIX_MSI} ${CMAKE_BINARY_DIR}/../win32)
endif()
set(previous "")
foreach(name IN LISTS deploy_tests)
  add_test(NAME ${name} COMMAND bash ${deploy}/${name}.sh ${CMAKE_BINARY_DIR} ${deploy_args_${name}})
  # 77: a check that cannot run here (common.sh).
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED deploy RUN_SERIAL TRUE DEPENDS "${previous}"
                                          SKIP_RETURN_CODE 77 TIMEOUT 900)
  set(previous ${name})
endforeach()
# Suites named Serial* need virtual serial pairs and peers: their own scripts run them, as
# dialogs.sh runs the tests named *.ControlsAndTexts with their pictures. A run where no test
# passed, or one skipped, has shown nothing.
add_test(NAME runtime COMMAND ${wine_run} --registered ${CMAKE_BINARY_DIR}/runtime.exe
                                    --gtest_filter=-Serial*:*.ControlsAndTexts)
set_tests_properties(runtime PROPERTIES ENVIRONMENT "TARNIX_BUILD=${CMAKE_BINARY_DIR}"
  FAIL_REGULAR_EXPRESSION "\\[  SKIPPED \\]|\\[  PASSED  \\] 0 tests")
