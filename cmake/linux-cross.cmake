# Shared part of the Linux cross toolchain files: Debian's cross compiler for
# TANVEK_CROSS_TRIPLET, the target's libraries from Debian's multiarch packages
# (dpkg --add-architecture), and qemu-user to run what the build makes.
# The including file sets TANVEK_CROSS_TRIPLET, TANVEK_CROSS_PROCESSOR and TANVEK_CROSS_QEMU.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${TANVEK_CROSS_PROCESSOR})
set(CMAKE_LIBRARY_ARCHITECTURE ${TANVEK_CROSS_TRIPLET})

set(CMAKE_C_COMPILER ${TANVEK_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${TANVEK_CROSS_TRIPLET}-g++)

# Multiarch keeps the target's libraries in the host's own tree, under lib/<triplet>, so the
# search root stays /: CMake looks in lib/${CMAKE_LIBRARY_ARCHITECTURE} and never in the
# host's lib/x86_64-linux-gnu. Programs (python3, convert, bash) are the host's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# pkg-config reads only the target's .pc files and the architecture-independent ones.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${TANVEK_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Test programs (and the discovery of GoogleTest cases) run under qemu-user. The target's
# dynamic loader and libraries are installed at their usual multiarch places, so qemu needs
# no -L prefix: its default guest root, /, is the target's root.
find_program(TANVEK_CROSS_EMULATOR NAMES ${TANVEK_CROSS_QEMU}-static ${TANVEK_CROSS_QEMU})
if(TANVEK_CROSS_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TANVEK_CROSS_EMULATOR})
endif()
