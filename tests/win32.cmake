# The tests of the Windows build that have no counterpart on Linux, run under
# Wine (included from tests/CMakeLists.txt).

# What Windows gives the program, seen by child processes of the test program
# (which has a main of its own for them).
add_executable(system_windows_test app/platform/system_windows_test.cpp)
target_link_libraries(system_windows_test PRIVATE vormflip_platform GTest::gtest vormflip_warnings)
target_include_directories(system_windows_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support)
gtest_discover_tests(system_windows_test DISCOVERY_TIMEOUT 60)

# The settings of the user's locale and the ANSI code page, and the command
# line under them: Wine takes the user's locale of a program from LC_ALL in
# the environment that the host system starts it with (a program started by
# another Windows program keeps its starter's). Wine keeps the locale's
# settings in the prefix's registry, which every program that starts with
# another locale rewrites: these tests run alone.
function(vormflip_locale_test name locale)
  add_test(NAME ${name} COMMAND ${ARGN})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "LC_ALL=${locale}" RUN_SERIAL TRUE)
endfunction()
vormflip_locale_test(SystemSettings.en_US en_US.UTF-8 system_windows_test --expect-settings .)
vormflip_locale_test(SystemSettings.nl_NL nl_NL.UTF-8 system_windows_test --expect-settings ,)
vormflip_locale_test(SystemSettings.de_DE de_DE.UTF-8 system_windows_test --expect-settings ,)
vormflip_locale_test(SystemSettings.ja_JP ja_JP.UTF-8 system_windows_test --expect-settings .
                     81-9F E0-FC)  # code page 932
vormflip_locale_test(SystemSettings.zh_CN zh_CN.UTF-8 system_windows_test --expect-settings .
                     81-FE)  # 936
vormflip_locale_test(SystemSettings.ko_KR ko_KR.UTF-8 system_windows_test --expect-settings .
                     81-FE)  # 949
# Wine names the host's files through the host's locale, which must be there.
execute_process(COMMAND locale -a OUTPUT_VARIABLE vormflip_host_locales ERROR_QUIET)
if(vormflip_host_locales MATCHES "ja_JP\\.utf8")
  vormflip_locale_test(CommandLineTest.PathsAreTakenAsTheyAre.cp932 ja_JP.UTF-8
                       cli_test --gtest_filter=CommandLineTest.PathsAreTakenAsTheyAre)
else()
  add_test(NAME CommandLineTest.PathsAreTakenAsTheyAre.cp932
           COMMAND ${CMAKE_COMMAND} -E echo "skipped: the host has no ja_JP.UTF-8 locale (scripts/test-windows makes it as root)")
  set_tests_properties(CommandLineTest.PathsAreTakenAsTheyAre.cp932 PROPERTIES SKIP_REGULAR_EXPRESSION "skipped:")
endif()
vormflip_locale_test(CommandLineTest.FloatsKeepThePointUnderACommaLocale.nl_NL nl_NL.UTF-8
                     cli_test --gtest_filter=CommandLineTest.FloatsKeepThePointUnderACommaLocale)

# The Win32 port with real windows in the test's own process; skipped where
# Wine has no X display. Programs with windows take turns with the display:
# one would take the activation away from the other.
add_executable(win32port_test app/win32/win32port_test.cpp)
target_link_libraries(win32port_test PRIVATE vormflip_win32 formfile::internal GTest::gtest
                      GTest::gtest_main vormflip_warnings)
target_include_directories(win32port_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support)
gtest_discover_tests(win32port_test DISCOVERY_TIMEOUT 60 PROPERTIES RESOURCE_LOCK display)

# The checks of the real program under Wine on a virtual X server: they look
# at its windows through win32_probe, a Windows program of their own. They
# skip (77) without an X display (scripts/test-windows gives them one).
add_executable(win32_probe app/win32/win32_probe.cpp)
target_link_libraries(win32_probe PRIVATE formfile::formfile user32 gdi32 ole32 uuid
                      vormflip_warnings)
set(vormflip_wine_run ${PROJECT_SOURCE_DIR}/cmake/wine-run ${CMAKE_BINARY_DIR}/wine-prefix)
add_test(NAME desktop_check_wine
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/app/win32/desktop_check_wine.sh ${vormflip_wine_run}
                 $<TARGET_FILE:vormflip> $<TARGET_FILE:win32_probe> ${PROJECT_SOURCE_DIR}/app/forms
                 ${PROJECT_BINARY_DIR}/app/forms ${CMAKE_CURRENT_BINARY_DIR}/screenshots)
set_tests_properties(desktop_check_wine PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180
                     RESOURCE_LOCK display)

# A Linux build of the project beside this one gives the host programs that
# the checks below compare with or drag from; without it they skip.
set(VORMFLIP_LINUX_BUILD_DIR "" CACHE PATH
    "A Linux build of this project: its vormflip for the corpus comparison, its drag_source for the drop")
add_test(NAME drag_check_wine
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/app/win32/drag_check_wine.sh ${vormflip_wine_run}
                 $<TARGET_FILE:vormflip> $<TARGET_FILE:win32_probe>
                 ${VORMFLIP_LINUX_BUILD_DIR}/tests/drag_source ${PROJECT_SOURCE_DIR}/app/forms
                 ${PROJECT_BINARY_DIR}/app/forms)
set_tests_properties(drag_check_wine PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180
                     RESOURCE_LOCK display)

# The shared corpus through the Windows program and the Linux program.
add_test(NAME corpus_compare_wine
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/app/win32/corpus_compare_wine.sh ${vormflip_wine_run}
                 $<TARGET_FILE:vormflip> ${VORMFLIP_LINUX_BUILD_DIR}/app/vormflip ${VORMFLIP_CORPUS_DIR})
set_tests_properties(corpus_compare_wine PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)

# The programs as they are shipped: vormflip.exe windowed, vormflip.com a
# console program, and no DLL beside either.
add_test(NAME exe_check COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/app/win32/exe_check.sh ${CMAKE_OBJDUMP}
                                $<TARGET_FILE:vormflip> "Windows GUI")
add_test(NAME com_check COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/app/win32/exe_check.sh ${CMAKE_OBJDUMP}
                                $<TARGET_FILE:vormflip_console> "Windows CUI")

# The command-line mode on a console (a pseudo-terminal, which Wine makes a
# console of), through vormflip.exe and through vormflip.com.
add_test(NAME console_check_wine
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/app/win32/console_check_wine.sh ${vormflip_wine_run}
                 $<TARGET_FILE:vormflip> $<TARGET_FILE:vormflip_console>
                 ${PROJECT_SOURCE_DIR}/examples/MainForm.dfm)
set_tests_properties(console_check_wine PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)

# Wildcards at the command prompt, which the program expands itself.
add_test(NAME wildcard_check_wine
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/app/win32/wildcard_check_wine.sh ${vormflip_wine_run}
                 $<TARGET_FILE:vormflip> $<TARGET_FILE:vormflip_console>
                 ${PROJECT_SOURCE_DIR}/examples/MainForm.dfm)
set_tests_properties(wildcard_check_wine PROPERTIES TIMEOUT 120)

# The installer under Wine: installed into the build's prefix, used (the
# verb, Send To, the console), replaced by an installer of the next version,
# and removed. It changes the prefix for every program (PATH, Explorer's
# keys), so it runs alone.
if(TARGET vormflip_installer)
  math(EXPR vormflip_next_patch "${PROJECT_VERSION_PATCH} + 1")
  set(vormflip_next_version
      ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${vormflip_next_patch})
  vormflip_add_installer(vormflip_next_installer ${CMAKE_CURRENT_BINARY_DIR}/vormflip-next.msi
                         ${vormflip_next_version})
  add_test(NAME msi_check_wine
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/app/win32/msi_check_wine.sh ${vormflip_wine_run}
                   $<TARGET_FILE:win32_probe> ${PROJECT_BINARY_DIR}/vormflip.msi ${PROJECT_VERSION}
                   ${PROJECT_BINARY_DIR}/app/windows/vormflip_installer-files
                   ${CMAKE_CURRENT_BINARY_DIR}/vormflip-next.msi ${vormflip_next_version}
                   ${PROJECT_SOURCE_DIR}/app/forms ${PROJECT_BINARY_DIR}/app/forms)
  set_tests_properties(msi_check_wine PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 RUN_SERIAL TRUE)
else()
  add_test(NAME msi_check_wine
           COMMAND ${CMAKE_COMMAND} -E echo "skipped: no installer (wixl and msibuild, of msitools, are not installed)")
  set_tests_properties(msi_check_wine PROPERTIES SKIP_REGULAR_EXPRESSION "skipped:")
endif()
