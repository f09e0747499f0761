# The playground's browser tests, label web: tests/web/run_web.py builds web/
# with Emscripten into build/web (Web.Build), then runs each case in headless
# Chromium, held against the ncr640 program. Each test says what is missing
# and is skipped where emscripten, node, Chromium or web/node_modules is.
find_package(Python3 COMPONENTS Interpreter QUIET)
if(NOT Python3_Interpreter_FOUND)
  message(STATUS "ncr640: python3 not found, the web tests are not registered")
  return()
endif()

set(NCR640_WEB_RUN ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/tests/web/run_web.py
    --source ${CMAKE_CURRENT_SOURCE_DIR} --out ${CMAKE_CURRENT_BINARY_DIR}/web)
add_test(NAME Web.Build COMMAND ${NCR640_WEB_RUN} build)
set_tests_properties(Web.Build PROPERTIES LABELS web SKIP_RETURN_CODE 77 FIXTURES_SETUP web TIMEOUT 900)
foreach(test IN ITEMS screens:ScreensAndResultsEqualTheTool errors:BadLinesShowTheToolsErrorAtTheirLine
                      editing:TypingRedraws stepping:SteppingShowsTheScreenCutAfterTheLine
                      address:TheAddressCarriesTheScript tools:PaletteDownloadInspectorAndReference)
  string(REPLACE ":" ";" test ${test})
  list(GET test 0 case)
  list(GET test 1 name)
  add_test(NAME Web.${name} COMMAND ${NCR640_WEB_RUN} test ${case} --tool $<TARGET_FILE:ncr640>)
  set_tests_properties(Web.${name} PROPERTIES LABELS web SKIP_RETURN_CODE 77 FIXTURES_REQUIRED web TIMEOUT 300)
endforeach()
