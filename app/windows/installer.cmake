# Builds the Windows installer: wixl (msitools) makes the .msi of
# vormflip.wxs, and msibuild adds the two things wixl cannot write:
#  - the programs' folder on the system PATH: wixl has no Environment element,
#    so the Windows Installer's Environment table and the actions that write
#    and remove its entries go in as tables and rows;
#  - a rebuild of the installed version replacing it: wixl's MajorUpgrade
#    knows no AllowSameVersionUpgrades, so its row that finds the versions to
#    remove is written again with the present version included.
#   cmake -DWIXL=... -DMSIBUILD=... -DSOURCE=vormflip.wxs -DSTAGE=DIR -DOUTPUT=FILE.msi
#         -DVERSION=1.0.0 -DUPGRADE_CODE=GUID -P installer.cmake
# STAGE holds the files that go in, as they are shipped: vormflip.exe,
# vormflip.com, README.md, LICENSE and vormflip.ico.
foreach(variable WIXL MSIBUILD SOURCE STAGE OUTPUT VERSION UPGRADE_CODE)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "installer.cmake: ${variable} is not set")
  endif()
endforeach()

set(partial ${OUTPUT}.partial)
file(REMOVE ${partial})
execute_process(COMMAND ${WIXL} --arch x64 -o ${partial} -D Version=${VERSION}
                -D UpgradeCode=${UPGRADE_CODE} ${SOURCE}
                WORKING_DIRECTORY ${STAGE}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "installer.cmake: wixl failed (${status})")
endif()

# "=-*PATH" with "...;[~]" is a system variable, PATH, with the folder put in
# front of it on install and taken out again on removal, the rest left as it
# is. In front, not at the end: Wine's installer takes an entry at the end
# out without its separator, and leaves a ";" behind on every removal. The
# folder holds nothing but vormflip.exe and vormflip.com, so standing first
# hides no other command.
# The actions stand where Windows Installer's own sequences put them. (The
# queries go to execute_process as they are: a list would split them at ";".)
execute_process(COMMAND ${MSIBUILD} ${partial}
    -q "CREATE TABLE `Environment` (`Environment` CHAR(72) NOT NULL, `Name` CHAR(255) NOT NULL LOCALIZABLE, `Value` CHAR(255) LOCALIZABLE, `Component_` CHAR(72) NOT NULL PRIMARY KEY `Environment`)"
    -q "INSERT INTO `Environment` (`Environment`, `Name`, `Value`, `Component_`) VALUES ('PATH', '=-*PATH', '[INSTALLDIR];[~]', 'ConsoleLauncher')"
    -q "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('RemoveEnvironmentStrings', 3300)"
    -q "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('WriteEnvironmentStrings', 5200)"
    # Attributes 513: the features' states carried over (1), up to and with
    # this version (512). The attributes are part of the row's key, so the
    # row is replaced, not changed.
    -q "DELETE FROM `Upgrade` WHERE `ActionProperty` = 'WIX_UPGRADE_DETECTED'"
    -q "INSERT INTO `Upgrade` (`UpgradeCode`, `VersionMax`, `Attributes`, `ActionProperty`) VALUES ('{${UPGRADE_CODE}}', '${VERSION}', 513, 'WIX_UPGRADE_DETECTED')"
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "installer.cmake: msibuild failed (${status})")
endif()
file(RENAME ${partial} ${OUTPUT})
