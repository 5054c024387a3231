# Linux on 64-bit ARM (Debian arm64), with Debian's cross compiler and multiarch libraries:
#   cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
set(TANVEK_CROSS_TRIPLET aarch64-linux-gnu)
set(TANVEK_CROSS_PROCESSOR aarch64)
set(TANVEK_CROSS_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
