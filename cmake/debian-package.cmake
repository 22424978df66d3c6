# The Debian packages that scripts/package builds with CPack, from what
# `cmake --install` puts in place under /usr:
#   vormflip         the program, the desktop utility, the manual page, the
#                    bash completion, the desktop entry, file type and icon;
#   libformfile-dev  the form file library, its public headers and its CMake
#                    package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vormflip)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Vormflip developers <vormflip@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program library)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME vormflip)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION devel)
set(CPACK_COMPONENT_PROGRAM_DESCRIPTION
    "converter between Delphi 3 binary form files and their text form
Vormflip converts the .dfm form resource files of Delphi 3 into the text form
that people can read, diff and review, and back, byte for byte. It is a small
desktop utility that takes files dropped onto its window, a command-line mode
for scripts, and a text conversion and filter for git.")
# The libraries the programs link come from dpkg-shlibdeps; Qt's X11 platform
# plugin is loaded at run time, which no scan of the programs finds.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SUGGESTS "git")

set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME libformfile-dev)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_LIBRARY_DESCRIPTION
    "Delphi 3 form file conversion library (static library and headers)
The C++ library behind Vormflip: the conversions of a Delphi 3 form resource
file to its text form and back, on byte streams, with CMake's
find_package(formfile) and the target formfile::formfile.")

include(CPack)
