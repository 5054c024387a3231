# Linux on 32-bit ARM with hardware floating point (Debian armhf), with Debian's cross
# compiler and multiarch libraries:
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabihf.cmake
set(TANVEK_CROSS_TRIPLET arm-linux-gnueabihf)
set(TANVEK_CROSS_PROCESSOR arm)
set(TANVEK_CROSS_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
