# The real-mode driver image, build/ncr640.drv: the driver core compiled for
# 16-bit real mode (386 or later) with the ordinary compiler, the header and
# entry path in assembly, linked to a code segment at image offset 0 and a
# data segment on the next paragraph, and written as an MZ executable by
# tools/mkmz from the relocations the link keeps.
#
# NCR640_IMAGE defaults to ON when the compiler is g++ and accepts -m16 (and
# the project is the top level); otherwise the targets are left out, the
# tests that need the image skip, and everything else builds as before.

include(CheckCXXSourceCompiles)

# libstdc++'s configuration header asks for the 32-bit glibc stubs header,
# which only the multilib packages install; the driver uses none of glibc, so
# an empty stand-in settles it.
set(NCR640_RM_INCLUDE ${CMAKE_CURRENT_BINARY_DIR}/realmode-include)
file(WRITE ${NCR640_RM_INCLUDE}/gnu/stubs-32.h "/* empty: the image uses nothing of the C library */\n")

set(NCR640_RM_FLAGS -m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti
    -fno-threadsafe-statics -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-pic
    -fno-stack-protector -fno-common -mpreferred-stack-boundary=2 -mno-red-zone -O2)
set(NCR640_IMAGE_OPT -Os -ffunction-sections -fdata-sections -mregparm=3 -freg-struct-return -mrtd -malign-data=abi -falign-functions=1 -falign-jumps=1 -falign-loops=1 -falign-labels=1)

# The image is g++'s -m16 code, the code its instruction counts and the
# oldest-processor check describe; another compiler builds no image.
set(NCR640_IMAGE_DEFAULT OFF)
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(NCR640_IMAGE_WHY "it is a g++ -m16 build, and the compiler is ${CMAKE_CXX_COMPILER_ID}")
elseif(NOT NCR640_TOP_LEVEL AND NOT NCR640_IMAGE)
  set(NCR640_IMAGE_WHY "a subproject builds it only with NCR640_IMAGE=ON")
else()
  set(CMAKE_REQUIRED_FLAGS "-m16 -march=i386 -ffreestanding -isystem ${NCR640_RM_INCLUDE}")
  set(CMAKE_REQUIRED_QUIET ON)
  set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)  # compile only: there is no 16-bit runtime to link
  check_cxx_source_compiles("
#include <stdint.h>
#include <type_traits>
static_assert(sizeof(void*) == 4 && std::is_same_v<uint16_t, unsigned short>);
extern \"C\" void f() { asm volatile(\"movw %%cs, %%ax\" ::: \"ax\"); }
int main() { return 0; }" NCR640_M16_COMPILES)
  unset(CMAKE_REQUIRED_FLAGS)
  unset(CMAKE_REQUIRED_QUIET)
  unset(CMAKE_TRY_COMPILE_TARGET_TYPE)
  if(NCR640_M16_COMPILES)
    set(NCR640_IMAGE_DEFAULT ON)
    set(NCR640_IMAGE_WHY "NCR640_IMAGE is OFF")
  else()
    set(NCR640_IMAGE_WHY "${CMAKE_CXX_COMPILER} cannot compile for -m16")
  endif()
endif()

option(NCR640_IMAGE "Build the real-mode driver image (needs g++ with -m16)" ${NCR640_IMAGE_DEFAULT})
if(NOT NCR640_IMAGE)
  message(STATUS "ncr640: real-mode image not built: ${NCR640_IMAGE_WHY}")
  return()
endif()
if(NOT NCR640_M16_COMPILES)
  message(FATAL_ERROR "NCR640_IMAGE is ON but the image cannot be built: ${NCR640_IMAGE_WHY}")
endif()

enable_language(ASM)

add_library(ncr640_image_objs OBJECT ${NCR640_DRIVER_SOURCES}
  src/platform/realmode/entry.cpp src/platform/realmode/image.S
  src/platform/realmode/video.S)
target_include_directories(ncr640_image_objs PRIVATE src)
target_include_directories(ncr640_image_objs SYSTEM PRIVATE ${NCR640_RM_INCLUDE})
target_compile_definitions(ncr640_image_objs PRIVATE NCR640_REALMODE)
target_compile_options(ncr640_image_objs PRIVATE
  $<$<COMPILE_LANGUAGE:CXX>:${NCR640_RM_FLAGS} ${NCR640_IMAGE_OPT}> $<$<COMPILE_LANGUAGE:ASM>:-m16>)

set(NCR640_RM_SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/realmode/image.ld)
set(NCR640_RM_LINK -m16 -nostdlib -static -no-pie -Wl,-T,${NCR640_RM_SCRIPT} -Wl,--emit-relocs
    -Wl,--build-id=none -Wl,--no-warn-rwx-segments -Wl,--gc-sections)

# The image, and a second link with both segment symbols moved for mkmz's self-check.
add_executable(ncr640_image_elf $<TARGET_OBJECTS:ncr640_image_objs>)
add_executable(ncr640_image_shifted $<TARGET_OBJECTS:ncr640_image_objs>)
foreach(target ncr640_image_elf ncr640_image_shifted)
  set_target_properties(${target} PROPERTIES LINKER_LANGUAGE CXX LINK_DEPENDS ${NCR640_RM_SCRIPT})
  target_link_options(${target} PRIVATE ${NCR640_RM_LINK})
endforeach()
target_link_options(ncr640_image_shifted PRIVATE -Wl,--defsym=ncr_segment_shift=0x1234)
set(NCR640_IMAGE_MAP ${CMAKE_CURRENT_BINARY_DIR}/ncr640.map)
target_link_options(ncr640_image_elf PRIVATE -Wl,-Map=${NCR640_IMAGE_MAP})
set_target_properties(ncr640_image_elf PROPERTIES OUTPUT_NAME ncr640.elf)
set_target_properties(ncr640_image_shifted PROPERTIES OUTPUT_NAME ncr640-shifted.elf)

add_executable(mkmz tools/mkmz.cpp src/host/mz.cpp)  # the header writer the native image uses too
target_include_directories(mkmz PRIVATE src)

# mkmz also writes the code and data bytes of each subsystem, from the
# link map, as the table docs/realmode.md quotes.
set(NCR640_IMAGE_FILE ${CMAKE_CURRENT_BINARY_DIR}/ncr640.drv)
set(NCR640_IMAGE_SIZES ${CMAKE_CURRENT_BINARY_DIR}/ncr640-sizes.md)
add_custom_command(OUTPUT ${NCR640_IMAGE_FILE} ${NCR640_IMAGE_SIZES}
  COMMAND mkmz $<TARGET_FILE:ncr640_image_elf> ${NCR640_IMAGE_FILE}
          --shifted $<TARGET_FILE:ncr640_image_shifted> --layout
          --sizes ${NCR640_IMAGE_MAP} ${NCR640_IMAGE_SIZES}
  DEPENDS mkmz ncr640_image_elf ncr640_image_shifted
  COMMENT "Writing the real-mode driver image ncr640.drv"
  VERBATIM)
add_custom_target(ncr640_image ALL DEPENDS ${NCR640_IMAGE_FILE})

if(TARGET ncr640_tests)
  add_dependencies(ncr640_tests ncr640_image)
  target_compile_definitions(ncr640_tests PRIVATE NCR640_IMAGE_FILE="${NCR640_IMAGE_FILE}"
    NCR640_IMAGE_ELF="$<TARGET_FILE:ncr640_image_elf>" NCR640_IMAGE_SIZES="${NCR640_IMAGE_SIZES}")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/doshost.cmake)

if(TARGET ncr640_capi_test)
  add_dependencies(ncr640_capi_test ncr640_image)
  target_compile_definitions(ncr640_capi_test PRIVATE NCR640_IMAGE_FILE="${NCR640_IMAGE_FILE}")
endif()

if(NCR640_INSTALL)
  install(FILES ${NCR640_IMAGE_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/ncr640 COMPONENT runtime)
endif()

# Built for speed where it is no larger, or where the table of calls in
# docs/realmode.md asks for it: the pixel and line set-up, glyph text, the
# clipping of segments; -O1 where that is the smallest. All the rest for size.
set(NCR640_RM_FAST_SOURCES text/glyph_text.cpp raster/line_raster.cpp raster/blit.cpp)
set(NCR640_RM_O1_SOURCES geometry/clipped_line.cpp frame/open_close.cpp)
# -O2 but for inlining what is not declared inline: smaller than -Os here,
# and faster (the outlines of ellipses, the scan fill's edge list, stroke
# text).
set(NCR640_RM_NOINLINE_SOURCES geometry/ellipse.cpp geometry/scan_fill.cpp text/stroke_text.cpp)
# The write modes copy a 16-byte colour map: peeled into four double-word
# stores it is both shorter and faster than the loop.
set(NCR640_RM_PEELED_SOURCES state/color.cpp)
set(NCR640_RM_FAST_OPTIONS -O2)
set(NCR640_RM_O1_OPTIONS -O1)
set(NCR640_RM_NOINLINE_OPTIONS -O2 -fno-inline-functions)
set(NCR640_RM_PEELED_OPTIONS -O2 -fpeel-loops --param=max-completely-peeled-insns=400
  --param=max-completely-peel-times=16)
# A source file's options hold in its directory, for every target there,
# the native driver's too: each is kept to the image's objects.
foreach(list FAST O1 NOINLINE PEELED)
  list(TRANSFORM NCR640_RM_${list}_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/src/)
  list(TRANSFORM NCR640_RM_${list}_OPTIONS
    REPLACE "(.+)" "$<$<STREQUAL:$<TARGET_PROPERTY:NAME>,ncr640_image_objs>:\\1>")
  set_source_files_properties(${NCR640_RM_${list}_SOURCES}
    TARGET_DIRECTORY ncr640_image_objs PROPERTIES COMPILE_OPTIONS "${NCR640_RM_${list}_OPTIONS}")
endforeach()
