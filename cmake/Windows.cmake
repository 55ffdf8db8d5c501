# The Windows build, included from the top-level CMakeLists.txt under WIN32
# (scripts/windows.sh cross-builds it with cmake/mingw-w64.cmake):
# Fretlane.exe with its resources, the installer and the portable zip, and
# the test programs, run under Wine.

# wx-config's libraries make every program a window program (-mwindows),
# whose output goes nowhere. The test programs write to their console; the
# program itself asks for the window subsystem in add_executable(... WIN32).
get_target_property(_fretlane_wx_libs wx INTERFACE_LINK_LIBRARIES)
list(FILTER _fretlane_wx_libs EXCLUDE REGEX "^(-mwindows|-Wl,--subsystem,windows)$")
set_target_properties(wx PROPERTIES INTERFACE_LINK_LIBRARIES "${_fretlane_wx_libs}")

# The program: Fretlane.exe, a window program, with its icon, version and
# manifest.
enable_language(RC)
# The files the resource script names, which CMake's scan of it misses.
set_source_files_properties(${PROJECT_SOURCE_DIR}/resources/fretlane.rc PROPERTIES OBJECT_DEPENDS
  "${PROJECT_SOURCE_DIR}/resources/fretlane.ico;${PROJECT_SOURCE_DIR}/resources/fretlane.manifest")
target_sources(fretlane PRIVATE ${PROJECT_SOURCE_DIR}/resources/fretlane.rc)
set_target_properties(fretlane PROPERTIES OUTPUT_NAME Fretlane)
# The lock file and window that keep one copy per user (with the user's
# SID in its name), and what the window asks of the system.
target_link_libraries(fretlane_app PRIVATE user32 advapi32)
target_compile_definitions(fretlane_app PRIVATE UNICODE _UNICODE)
target_compile_definitions(fretlane_ui PRIVATE UNICODE _UNICODE)
target_compile_definitions(fretlane_settings PRIVATE UNICODE _UNICODE)
target_compile_definitions(fretlane_toolkit PRIVATE UNICODE _UNICODE)

if(NOT FRETLANE_TESTS)
  return()
endif()

# GoogleTest built here from Debian's source (package googletest) with
# this compiler.
set(FRETLANE_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's source tree")
if(NOT EXISTS ${FRETLANE_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest source in ${FRETLANE_GOOGLETEST_SOURCE} (package googletest)")
endif()
set(CMAKE_POLICY_DEFAULT_CMP0077 NEW)
set(BUILD_GMOCK OFF)
set(INSTALL_GTEST OFF)
add_subdirectory(${FRETLANE_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

enable_testing()
# CTest runs each test program under Wine, in a Wine prefix in this build
# folder.
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh --prefix
                                  ${CMAKE_BINARY_DIR}/wine)

# The same programs as in tests/CMakeLists.txt, one CTest test each: Wine
# takes a while to start a program, so not one per test case.
set(_fretlane_tests ${PROJECT_SOURCE_DIR}/tests)
add_executable(engine_rules_test ${_fretlane_tests}/core/DecodeTest.cpp
               ${_fretlane_tests}/core/MidiStreamTest.cpp ${_fretlane_tests}/core/WorkerPassTest.cpp
               ${_fretlane_tests}/core/EndedPortsTest.cpp ${_fretlane_tests}/core/StringsTest.cpp
               ${_fretlane_tests}/core/NoteNameTest.cpp
               ${_fretlane_tests}/core/ClockTest.cpp ${_fretlane_tests}/core/ReferenceRulesTest.cpp
               ${_fretlane_tests}/core/WinMmRulesTest.cpp)
target_link_libraries(engine_rules_test PRIVATE fretlane_core fretlane_reference GTest::gtest_main)
target_include_directories(engine_rules_test PRIVATE ${_fretlane_tests})
add_test(NAME engine_rules_test COMMAND engine_rules_test)

add_executable(ui_logic_test ${_fretlane_tests}/ui/logic/StatusLineTest.cpp
               ${_fretlane_tests}/ui/logic/ListFitTest.cpp
               ${_fretlane_tests}/ui/logic/FrameTickTest.cpp
               ${_fretlane_tests}/ui/logic/WindowPlaceTest.cpp
               ${_fretlane_tests}/ui/logic/AboutInfoTest.cpp
               ${_fretlane_tests}/ui/logic/StringsTextTest.cpp
               ${_fretlane_tests}/ui/logic/SentNotesTest.cpp
               ${_fretlane_tests}/app/logic/CommandLineTest.cpp)
target_link_libraries(ui_logic_test PRIVATE fretlane_uilogic fretlane_applogic GTest::gtest_main)
add_test(NAME ui_logic_test COMMAND ui_logic_test)

# The routing's plain decisions.
add_executable(control_test ${_fretlane_tests}/control/PortMatchTest.cpp
               ${_fretlane_tests}/control/PortNameTest.cpp
               ${_fretlane_tests}/control/PortRouteTest.cpp
               ${_fretlane_tests}/control/MidiSystemChoiceTest.cpp
               ${_fretlane_tests}/control/ConnectRetryTest.cpp
               ${_fretlane_tests}/control/RefreshPacerTest.cpp
               ${_fretlane_tests}/control/FilterRangeTest.cpp
               ${_fretlane_tests}/control/LearnTest.cpp)
target_link_libraries(control_test PRIVATE fretlane_control GTest::gtest_main)
add_test(NAME control_test COMMAND control_test)

# The settings file: the bounds and the format as on every system, and what
# Windows' files add.
add_executable(settings_file_test ${_fretlane_tests}/settings/SettingsFileTest.cpp
               ${_fretlane_tests}/settings/SettingsDocumentTest.cpp
               ${_fretlane_tests}/settings/windows/SettingsFileWindowsTest.cpp
               ${_fretlane_tests}/support/Files.cpp)
target_link_libraries(settings_file_test PRIVATE fretlane_settings GTest::gtest_main)
target_include_directories(settings_file_test PRIVATE ${_fretlane_tests})
target_compile_definitions(settings_file_test PRIVATE UNICODE _UNICODE)
add_test(NAME settings_file_test COMMAND settings_file_test)

# The settings file's format against the toolkit's own configuration file,
# with Windows' line ends and its C library's letters and spaces.
add_executable(settings_toolkit_test ${_fretlane_tests}/settings/SettingsToolkitTest.cpp)
target_link_libraries(settings_toolkit_test PRIVATE fretlane_settings wx GTest::gtest_main)
target_include_directories(settings_toolkit_test PRIVATE ${_fretlane_tests})
target_compile_definitions(settings_toolkit_test PRIVATE UNICODE _UNICODE)
add_test(NAME settings_toolkit_test COMMAND settings_toolkit_test)

# The real window, in this program and as Fretlane.exe, at 96 and at 192
# DPI: each DPI in a Wine prefix of its own, since Wine reads it when a
# program starts.
add_executable(window_windows_test ${_fretlane_tests}/ui/window/windows/WindowWindowsTest.cpp
               ${_fretlane_tests}/support/LayoutFaults.cpp ${_fretlane_tests}/support/Wait.cpp
               ${_fretlane_tests}/support/Files.cpp ${PROJECT_SOURCE_DIR}/resources/fretlane.rc)
target_link_libraries(window_windows_test PRIVATE fretlane_app GTest::gtest)
target_include_directories(window_windows_test PRIVATE ${_fretlane_tests})
target_compile_definitions(window_windows_test PRIVATE UNICODE _UNICODE)
add_dependencies(window_windows_test fretlane)
foreach(_fretlane_dpi 96 192)
  add_test(NAME window_windows_test_${_fretlane_dpi}
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh --prefix
                   ${CMAKE_BINARY_DIR}/wine-${_fretlane_dpi} --dpi ${_fretlane_dpi}
                   $<TARGET_FILE:window_windows_test>)
  set_tests_properties(window_windows_test_${_fretlane_dpi} PROPERTIES TIMEOUT 300
                       ENVIRONMENT FRETLANE_EXPECT_DPI=${_fretlane_dpi})
endforeach()

# The WinMM backend's watch for devices (Wine has no MIDI devices here).
add_executable(winmm_backend_test ${_fretlane_tests}/midi/winmm/WinMmBackendTest.cpp
               ${_fretlane_tests}/support/Wait.cpp)
target_link_libraries(winmm_backend_test PRIVATE fretlane_engine fretlane_midi_backends
                      GTest::gtest_main)
target_include_directories(winmm_backend_test PRIVATE ${_fretlane_tests})
target_compile_definitions(winmm_backend_test PRIVATE UNICODE _UNICODE)
add_test(NAME winmm_backend_test COMMAND winmm_backend_test)
set_tests_properties(winmm_backend_test PROPERTIES TIMEOUT 120)

# The window with a driver that can be told to refuse, for the road test in
# the ALSA guest (scripts/winmm-road.sh copies it there): not a test here,
# where Wine has no MIDI devices.
add_executable(window_road ${_fretlane_tests}/midi/winmm/WindowRoad.cpp
               ${PROJECT_SOURCE_DIR}/resources/fretlane.rc)
target_link_libraries(window_road PRIVATE fretlane_ui fretlane_midi_backends)
target_compile_definitions(window_road PRIVATE UNICODE _UNICODE)

# The installer scripts/windows.sh builds after this build: installed
# silently, started, uninstalled, in a Wine prefix of its own.
add_test(NAME installer_test COMMAND ${PROJECT_SOURCE_DIR}/tests/packaging/windows/installer.sh
                                     ${CMAKE_BINARY_DIR})
set_tests_properties(installer_test PROPERTIES TIMEOUT 300)

set_tests_properties(engine_rules_test ui_logic_test settings_file_test settings_toolkit_test
                     PROPERTIES TIMEOUT 300)

# Their sources must stay those of tests/CMakeLists.txt: a test file added
# there belongs here too.
file(READ ${_fretlane_tests}/CMakeLists.txt _fretlane_linux_tests)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_fretlane_tests}/CMakeLists.txt)
foreach(_fretlane_test engine_rules_test ui_logic_test)
  if(NOT _fretlane_linux_tests MATCHES "add_executable\\(${_fretlane_test}[ \t\r\n]+([^)]*)\\)")
    message(FATAL_ERROR "tests/CMakeLists.txt has no add_executable(${_fretlane_test} ...)")
  endif()
  separate_arguments(_fretlane_there UNIX_COMMAND "${CMAKE_MATCH_1}")
  get_target_property(_fretlane_here ${_fretlane_test} SOURCES)
  list(TRANSFORM _fretlane_here REPLACE "^${_fretlane_tests}/" "")
  list(SORT _fretlane_there)
  list(SORT _fretlane_here)
  if(NOT _fretlane_here STREQUAL _fretlane_there)
    message(FATAL_ERROR "${_fretlane_test}: tests/CMakeLists.txt builds it from "
                        "${_fretlane_there}, cmake/Windows.cmake from ${_fretlane_here}")
  endif()
endforeach()

# The program's resources (icon, version, manifest) in a test program of
# their own, built as they will be into Fretlane.exe: with the version
# numbers that fretlane_uilogic brings and wxWidgets' resources.
add_executable(resources_test ${_fretlane_tests}/app/windows/ResourcesTest.cpp
               ${PROJECT_SOURCE_DIR}/resources/fretlane.rc)
target_link_libraries(resources_test PRIVATE fretlane_uilogic wx GTest::gtest_main comctl32
                      version)
target_compile_definitions(resources_test PRIVATE UNICODE _UNICODE)
add_test(NAME resources_test COMMAND resources_test)
set_tests_properties(resources_test PROPERTIES TIMEOUT 120)
