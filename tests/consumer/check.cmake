# Runs one consumer check (cmake -P), as CTest calls it from tests/packaging.cmake:
#   MODE=install           installs the build tree into PREFIX and checks the files
#   MODE=find_package|pkg-config|add_subdirectory|FetchContent
#                          configures tests/consumer that way, builds it and
#                          runs the program it built
cmake_minimum_required(VERSION 3.20)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "failed (${status}): ${command}\n${out}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

if(MODE STREQUAL "install")
  file(REMOVE_RECURSE ${PREFIX})
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX})
  set(expected bin/ncr640 include/ncr640/ncr640.h include/ncr640/version.h
      ${LIBDIR}/libncr640.so ${LIBDIR}/pkgconfig/ncr640.pc
      ${LIBDIR}/cmake/ncr640/ncr640Config.cmake ${LIBDIR}/cmake/ncr640/ncr640ConfigVersion.cmake
      ${LIBDIR}/cmake/ncr640/ncr640Targets.cmake)
  if(IMAGE)
    list(APPEND expected share/ncr640/ncr640.drv)
  endif()
  foreach(file IN LISTS expected)
    if(NOT EXISTS ${PREFIX}/${file})
      message(FATAL_ERROR "not installed: ${PREFIX}/${file}")
    endif()
  endforeach()
  # The installed program runs a script as the built one does.
  run(${PREFIX}/bin/ncr640 run ${SOURCE_DIR}/examples/demo.calls --banks ${WORK_DIR}/installed.banks)
  run(${BUILD_DIR}/ncr640 run ${SOURCE_DIR}/examples/demo.calls --banks ${WORK_DIR}/built.banks)
  file(SHA256 ${WORK_DIR}/installed.banks installed)
  file(SHA256 ${WORK_DIR}/built.banks built)
  if(NOT installed STREQUAL built)
    message(FATAL_ERROR "the installed program draws other banks than the built one")
  endif()
  # The library exports its C interface and nothing else.
  find_program(NM nm)
  if(NM)
    run(${NM} -D --defined-only ${PREFIX}/${LIBDIR}/libncr640.so)
    string(REGEX MATCHALL "\n[0-9a-f]+ [A-Za-z] [^\n]+" symbols "\n${run_output}")
    foreach(line IN LISTS symbols)
      if(NOT line MATCHES " (ncr640_[a-z_]+|NCR640_1)(@@NCR640_1)?$")
        message(FATAL_ERROR "libncr640.so exports more than its C interface:${line}")
      endif()
    endforeach()
  endif()
  message(STATUS "installed into ${PREFIX}")
  return()
endif()

set(dir ${WORK_DIR}/${MODE})
file(REMOVE_RECURSE ${dir})
set(configure ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/consumer -B ${dir} -G ${GENERATOR}
    -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
    -DNCR640_CONSUME=${MODE} -DNCR640_SOURCE=${SOURCE_DIR})
if(MODE STREQUAL "find_package")
  run(${configure} -DCMAKE_PREFIX_PATH=${PREFIX})
elseif(MODE STREQUAL "pkg-config")
  # Only the installed tree's ncr640.pc, nothing of the system's.
  set(pc_env ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${PREFIX}/${LIBDIR}/pkgconfig)
  run(${pc_env} ${configure})
  # And by hand, as a Makefile would: cc app.c $(pkg-config --cflags --libs ncr640).
  file(MAKE_DIRECTORY ${dir})
  run(${pc_env} pkg-config --cflags --libs ncr640)
  separate_arguments(flags UNIX_COMMAND "${run_output}")
  run(${pc_env} pkg-config --variable=libdir ncr640)
  string(STRIP "${run_output}" libdir)
  run(${C_COMPILER} -std=c99 ${SOURCE_DIR}/examples/embed.c ${flags} -Wl,-rpath,${libdir} -o ${dir}/by-hand)
  run(${dir}/by-hand ${dir}/by-hand.png)
else()
  run(${configure})
endif()
run(${CMAKE_COMMAND} --build ${dir} --parallel)
run(${dir}/demo ${dir}/demo.png)
if(NOT run_output MATCHES "GetScreenExtent -> maxX=639 maxY=399" OR NOT EXISTS ${dir}/demo.png)
  message(FATAL_ERROR "the consumer's program did not draw:\n${run_output}")
endif()
message(STATUS "${MODE}: built and ran ${dir}/demo\n${run_output}")
