# The tests of the Windows build that have no counterpart on Linux, run under
# Wine (included from tests/CMakeLists.txt).
