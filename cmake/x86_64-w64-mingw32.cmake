# Windows on x86-64, with Debian's mingw-w64 cross compiler (the posix threads variant, for
# std::thread and std::mutex) and the libraries that scripts/mingw-deps.sh builds from Debian's
# sources into <build>/deps/install; tests run under Wine:
#   scripts/mingw-deps.sh build-mingw
#   cmake -S . -B build-mingw -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake
# (scripts/windows.sh does both, and runs the tests with Wine's services started and stopped.)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TANVEK_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TANVEK_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TANVEK_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TANVEK_MINGW_TRIPLET}-windres)

# The libraries built for this build folder. try_compile projects read this file again from a
# folder of their own, so the place is passed on to them.
if(NOT TANVEK_MINGW_DEPS)
  set(TANVEK_MINGW_DEPS ${CMAKE_BINARY_DIR}/deps/install)
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TANVEK_MINGW_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${TANVEK_MINGW_TRIPLET} ${TANVEK_MINGW_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads only those libraries' .pc files, and gives what a static link needs.
set(ENV{PKG_CONFIG_LIBDIR} "${TANVEK_MINGW_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
set(PKG_CONFIG_ARGN --static)

# Every program is one file: the C and C++ runtimes and winpthreads are linked in, so no DLL
# has to travel with it. So is the libretro core, a DLL that a frontend loads from wherever it
# keeps its cores, where no runtime DLL of ours lies beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)

# Test programs, and the discovery of GoogleTest cases, run under Wine, in the Wine prefix of
# the build folder (tests/windows/wine.sh).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tests/windows/wine.sh
                                  ${CMAKE_BINARY_DIR}/wine)
# GoogleTest cases are listed when ctest starts rather than after each link: a Wine program
# started beside a parallel build can take longer than the listing's time limit.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
