# Tests of what other programs and projects get: the C interface from a C
# program (tests/capi_test.c), the example, and the packages as a consumer
# project uses them (tests/consumer/). Included from the top-level
# CMakeLists.txt when the tests are built.

add_executable(ncr640_capi_test tests/capi_test.c)
target_link_libraries(ncr640_capi_test PRIVATE ncr640::ncr640)
# Plain C99 with no extensions: what the header promises its users.
set_target_properties(ncr640_capi_test PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
target_compile_options(ncr640_capi_test PRIVATE -pedantic-errors)
target_compile_definitions(ncr640_capi_test PRIVATE
  NCR640_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}" NCR640_TOOL="$<TARGET_FILE:ncr640>")
add_dependencies(ncr640_capi_test ncr640)
add_test(NAME CApi.DrawsAndChecksBanks COMMAND ncr640_capi_test WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})

add_test(NAME CApi.Example COMMAND ncr640_embed ${CMAKE_CURRENT_BINARY_DIR}/embed.png)
set_tests_properties(CApi.Example PROPERTIES PASS_REGULAR_EXPRESSION "GetScreenExtent -> maxX=639 maxY=399")

# A consumer project (tests/consumer) configured, built and run against the
# installed tree (find_package, pkg-config) and against the source tree
# (add_subdirectory, FetchContent). Not in instrumented builds: a consumer
# built without the sanitizers cannot load an instrumented library.
if(NCR640_INSTALL AND NOT NCR640_SANITIZE AND NOT NCR640_FUZZ)
  set(NCR640_CONSUMER_DIR ${CMAKE_CURRENT_BINARY_DIR}/consumer)
  set(NCR640_CONSUMER_ARGS
    -DSOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR} -DBUILD_DIR=${CMAKE_CURRENT_BINARY_DIR}
    -DWORK_DIR=${NCR640_CONSUMER_DIR} -DPREFIX=${NCR640_CONSUMER_DIR}/prefix
    -DLIBDIR=${CMAKE_INSTALL_LIBDIR} "-DGENERATOR=${CMAKE_GENERATOR}"
    -DC_COMPILER=${CMAKE_C_COMPILER} -DCXX_COMPILER=${CMAKE_CXX_COMPILER}
    -DBUILD_TYPE=${CMAKE_BUILD_TYPE} -DIMAGE=${NCR640_IMAGE})
  foreach(mode install find_package pkg-config add_subdirectory FetchContent)
    add_test(NAME Consumer.${mode}
      COMMAND ${CMAKE_COMMAND} -DMODE=${mode} ${NCR640_CONSUMER_ARGS}
              -P ${CMAKE_CURRENT_SOURCE_DIR}/tests/consumer/check.cmake)
    set_tests_properties(Consumer.${mode} PROPERTIES LABELS consumer TIMEOUT 600)
  endforeach()
  set_tests_properties(Consumer.install PROPERTIES FIXTURES_SETUP ncr640_installed)
  set_tests_properties(Consumer.find_package Consumer.pkg-config PROPERTIES FIXTURES_REQUIRED ncr640_installed)
endif()
