# Cross-builds for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64).
# The "-posix" drivers are the flavour with std::thread; the plain ones use win32 threads.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(HOSTLARK_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${HOSTLARK_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${HOSTLARK_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${HOSTLARK_MINGW_TRIPLE}-windres)

# Libraries and headers come from the mingw tree only; programs (the host tools) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${HOSTLARK_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One file to copy: the C and C++ runtimes and winpthreads are linked into each executable, so
# it needs no DLL beyond those of Windows itself.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
