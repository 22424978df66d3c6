# Cross build for 64-bit Windows with MinGW-w64, run under Wine:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The compiler is the one with POSIX threads, so that std::thread and
# std::mutex are there. The runtime (libstdc++, libgcc, winpthreads) is linked
# statically: the programs need no DLL beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(vormflip_triple x86_64-w64-mingw32)

find_program(CMAKE_C_COMPILER NAMES ${vormflip_triple}-gcc-posix REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${vormflip_triple}-g++-posix REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${vormflip_triple}-windres REQUIRED)

# Headers and libraries of the target only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${vormflip_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Tests and test discovery run the programs under Wine, in a Wine prefix kept
# in the build folder (made on first use).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run ${CMAKE_BINARY_DIR}/wine-prefix)
