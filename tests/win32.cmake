# The tests of the Windows build that have no counterpart on Linux, run under
# Wine (included from tests/CMakeLists.txt).

# What Windows gives the program, seen by child processes of the test program
# (which has a main of its own for them).
add_executable(system_windows_test app/win32/system_windows_test.cpp)
target_link_libraries(system_windows_test PRIVATE vormflip_platform GTest::gtest vormflip_warnings)
target_include_directories(system_windows_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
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
target_include_directories(win32port_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
gtest_discover_tests(win32port_test DISCOVERY_TIMEOUT 60 PROPERTIES RESOURCE_LOCK display)
