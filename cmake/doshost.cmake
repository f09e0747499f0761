# The DOS host program, build/doshost.exe (examples/doshost): built with the
# real-mode image's toolchain and flags, linked the same way and written as
# an MZ program by tools/mkmz. Included by realmode.cmake once the image's
# toolchain is known to work.

add_library(doshost_objs OBJECT examples/doshost/doshost.cpp examples/doshost/start.S)
target_include_directories(doshost_objs PRIVATE src)
target_include_directories(doshost_objs SYSTEM PRIVATE ${NCR640_RM_INCLUDE})
target_compile_options(doshost_objs PRIVATE
  $<$<COMPILE_LANGUAGE:CXX>:${NCR640_RM_FLAGS}> $<$<COMPILE_LANGUAGE:ASM>:-m16>)

set(NCR640_DOSHOST_SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/examples/doshost/doshost.ld)
add_executable(doshost_elf $<TARGET_OBJECTS:doshost_objs>)
add_executable(doshost_shifted $<TARGET_OBJECTS:doshost_objs>)
foreach(target doshost_elf doshost_shifted)
  set_target_properties(${target} PROPERTIES LINKER_LANGUAGE CXX LINK_DEPENDS ${NCR640_DOSHOST_SCRIPT})
  target_link_options(${target} PRIVATE -m16 -nostdlib -static -no-pie -Wl,-T,${NCR640_DOSHOST_SCRIPT}
    -Wl,--emit-relocs -Wl,--build-id=none -Wl,--no-warn-rwx-segments)
endforeach()
target_link_options(doshost_shifted PRIVATE -Wl,--defsym=ncr_segment_shift=0x1234)
set_target_properties(doshost_elf PROPERTIES OUTPUT_NAME doshost.elf)
set_target_properties(doshost_shifted PROPERTIES OUTPUT_NAME doshost-shifted.elf)

set(NCR640_DOSHOST_FILE ${CMAKE_CURRENT_BINARY_DIR}/doshost.exe)
add_custom_command(OUTPUT ${NCR640_DOSHOST_FILE}
  COMMAND mkmz $<TARGET_FILE:doshost_elf> ${NCR640_DOSHOST_FILE}
          --shifted $<TARGET_FILE:doshost_shifted> --program
  DEPENDS mkmz doshost_elf doshost_shifted
  COMMENT "Writing the DOS host program doshost.exe"
  VERBATIM)
add_custom_target(doshost ALL DEPENDS ${NCR640_DOSHOST_FILE})

# The DOS test: the image under DOSBox, through the host program, against
# the native build (tests/dos/run_dos.py; skipped without dosbox).
if(NCR640_TESTS)
  find_package(Python3 COMPONENTS Interpreter QUIET)
  if(Python3_Interpreter_FOUND)
    add_test(NAME DosHost.ImageUnderDosboxMatchesTheNativeBuild
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/tests/dos/run_dos.py
              --tool $<TARGET_FILE:ncr640> --host ${NCR640_DOSHOST_FILE} --driver ${NCR640_IMAGE_FILE}
              --examples ${CMAKE_CURRENT_SOURCE_DIR}/examples
              --every-slot ${CMAKE_CURRENT_SOURCE_DIR}/tests/dos/every_slot.calls
              --work ${CMAKE_CURRENT_BINARY_DIR}/dos)
    set_tests_properties(DosHost.ImageUnderDosboxMatchesTheNativeBuild PROPERTIES
      LABELS dos SKIP_RETURN_CODE 77 TIMEOUT 600)
  else()
    message(STATUS "ncr640: python3 not found, the DOS test is not registered")
  endif()
endif()
