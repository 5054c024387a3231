# WebAssembly for the browser (and node), with Debian's Emscripten:
#   cmake -S . -B build-web -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake \
#         -DTANVEK_WEB_DEPS=build-web/deps/install
# TANVEK_WEB_DEPS is where libpng and zlib, which Debian does not package for Emscripten, are
# installed; scripts/web.sh builds them there from Debian's source packages.

find_program(TANVEK_EM_CONFIG em-config REQUIRED)
execute_process(COMMAND ${TANVEK_EM_CONFIG} EMSCRIPTEN_ROOT OUTPUT_VARIABLE TANVEK_EMSCRIPTEN_ROOT
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
include(${TANVEK_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)

# emcc runs node programs (its JavaScript optimiser) that need Debian's node modules, which
# Debian's node finds by itself and other builds of node only through NODE_PATH.
set(TANVEK_EM_ENV ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
set(CMAKE_C_COMPILER_LAUNCHER ${TANVEK_EM_ENV})
set(CMAKE_CXX_COMPILER_LAUNCHER ${TANVEK_EM_ENV})
set(CMAKE_C_LINKER_LAUNCHER ${TANVEK_EM_ENV})
set(CMAKE_CXX_LINKER_LAUNCHER ${TANVEK_EM_ENV})
set(ENV{NODE_PATH} /usr/share/nodejs)

# What emcc makes runs under node; this node must not fetch the WebAssembly file as a URL.
find_program(TANVEK_NODE node REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TANVEK_NODE} --no-experimental-fetch)

# The libraries built for Emscripten, found through their pkg-config files only.
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TANVEK_WEB_DEPS)
if(TANVEK_WEB_DEPS)
  get_filename_component(TANVEK_WEB_DEPS ${TANVEK_WEB_DEPS} ABSOLUTE)
  list(APPEND CMAKE_FIND_ROOT_PATH ${TANVEK_WEB_DEPS})
  set(ENV{PKG_CONFIG_LIBDIR} ${TANVEK_WEB_DEPS}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()
