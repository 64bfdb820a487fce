# The WebAssembly build, with Debian's emscripten (scripts/web.sh: emcmake cmake --preset
# wasm). Two programs from the demo's sources:
#   frant.js     the command-line program for Node, headless only, with CLI11 and the frame
#                log; its logs are compared with the native ones (tests/logs/);
#   web/         the page: the browser backend and a few options read from the address.
#                No CLI11 there: under ASYNCIFY it would cost about 440 KB of the .wasm.
# The demo leaves by throwing its exit type, so both need C++ exceptions. Everything stands
# on frantmachine, so its options reach every target.
target_compile_options(frantmachine PUBLIC -fexceptions -include
                                           ${CMAKE_CURRENT_LIST_DIR}/Libcxx13.h)
target_link_options(frantmachine PUBLIC -fexceptions)

# CLI11 is header-only: the host's copy, through a folder of its own, so that the host's
# /usr/include (glibc's headers) never comes onto the include path.
find_path(FRANT_CLI11_ROOT CLI/CLI.hpp PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
          REQUIRED)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/cli11)
file(CREATE_LINK ${FRANT_CLI11_ROOT}/CLI ${CMAKE_BINARY_DIR}/cli11/CLI SYMBOLIC)
add_library(frantcli11 INTERFACE)
target_include_directories(frantcli11 SYSTEM INTERFACE ${CMAKE_BINARY_DIR}/cli11)

# The outputs and backends that need no library: the frame log, the progress line, the
# video's file names (the Node build records nothing), the benchmark JSON's whole writing, the headless clock, the key queue
# and scripts, signals. Console fonts need zlib, which emscripten has only as a download.
add_library(frantoutput STATIC src/output/FrameLog.cpp src/output/Progress.cpp
            src/output/VideoSink.cpp src/output/Ffmpeg.cpp src/output/PrivateDir.cpp
            src/output/WholeFile.cpp)
target_link_libraries(frantoutput PUBLIC frantmachine)
add_library(frantplatform STATIC src/platform/ClockedPlatform.cpp src/platform/HeadlessPlatform.cpp
            src/platform/KeyPolls.cpp src/platform/KeyQueue.cpp src/platform/KeyScript.cpp
            src/platform/Signals.cpp)
target_include_directories(frantplatform PUBLIC src)
target_link_libraries(frantplatform PUBLIC frantmachine)
add_library(frantbrowser STATIC src/platform/BrowserPlatform.cpp src/platform/PageKeys.cpp)
target_link_libraries(frantbrowser PUBLIC frantplatform frantoutput)

# The program for Node: the command line as on Linux, files through Node's own.
add_library(frantapp STATIC src/app/Options.cpp src/app/OptionChecks.cpp src/app/OutputPaths.cpp
            src/app/Run.cpp src/app/Benchmark.cpp src/app/CheckLog.cpp src/app/FrameLogReader.cpp)
target_link_libraries(frantapp PUBLIC frantdemo frantoutput frantplatform frantcli11)
target_compile_definitions(frantapp PUBLIC FRANT_VERSION="${PROJECT_VERSION}" FRANT_HEADLESS_ONLY)
add_executable(frant src/app/main.cpp)
target_link_libraries(frant PRIVATE frantapp)
target_compile_definitions(frant PRIVATE FRANT_BUILD=0)
target_link_options(frant PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1
                    -sALLOW_MEMORY_GROWTH=1 --pre-js ${CMAKE_CURRENT_LIST_DIR}/NodeWasmFile.js)
set_property(TARGET frant APPEND PROPERTY LINK_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/NodeWasmFile.js)

# The page: one static folder, web/ in the build tree.
set(FRANT_PAGE_DIR ${CMAKE_BINARY_DIR}/web)
add_executable(frant_page src/app/PageMain.cpp src/app/PageOptions.cpp src/app/OptionChecks.cpp
               src/app/Benchmark.cpp)
target_link_libraries(frant_page PRIVATE frantdemo frantbrowser)
set_target_properties(frant_page PROPERTIES OUTPUT_NAME frant RUNTIME_OUTPUT_DIRECTORY
                                                              ${FRANT_PAGE_DIR})
# The demo's waits give the browser its turn: ASYNCIFY, with room for the deepest wait's
# stack. One module per play, so that playing again starts from zeroed globals.
# ASYNCIFY instruments every function that might reach a wait, which with virtual calls is
# nearly all; the address's and the key script's parsing, the log's header and the report
# never wait, and left plain they are a few KB smaller each.
set(FRANT_PAGE_NEVER_WAITS ParsePageQuery ReadDecimal SceneNameProblem KeyScriptProblem
    SceneOrderProblem ParseKeyScript KeyScriptText KeyScriptItem FrameLogHeader PageReplayOptions
    BenchmarkJson)
list(TRANSFORM FRANT_PAGE_NEVER_WAITS APPEND "*")
list(JOIN FRANT_PAGE_NEVER_WAITS "','" never_waits)
target_link_options(frant_page PRIVATE -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
                    "-sASYNCIFY_REMOVE=['${never_waits}']" -sENVIRONMENT=web -sMODULARIZE=1
                    -sEXPORT_NAME=createFrant -sFILESYSTEM=0)
set(FRANT_PAGE_FILES)
set(FRANT_PAGE_SOURCES index.html page.js touch.js page.css manifest.webmanifest)
foreach(file IN LISTS FRANT_PAGE_SOURCES)
  add_custom_command(OUTPUT ${FRANT_PAGE_DIR}/${file}
                     COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/${file}
                             ${FRANT_PAGE_DIR}/${file}
                     DEPENDS ${CMAKE_SOURCE_DIR}/web/${file})
  list(APPEND FRANT_PAGE_FILES ${FRANT_PAGE_DIR}/${file})
endforeach()

# The page's icons for a home screen, drawn by the demo as the window's is
# (tools/MakeIcon.cpp), by a build of it for Node, which writes PNGs with Node's zlib.
find_program(FRANT_NODE NAMES node nodejs REQUIRED)
add_executable(frant_icon tools/MakeIcon.cpp tools/IconPngNode.cpp)
target_link_libraries(frant_icon PRIVATE frantdemo frantplatform)
target_link_options(frant_icon PRIVATE -sENVIRONMENT=node -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1
                    --pre-js ${CMAKE_CURRENT_LIST_DIR}/NodeWasmFile.js)
set_property(TARGET frant_icon APPEND PROPERTY LINK_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/NodeWasmFile.js)
set(FRANT_PAGE_ICONS frant-32.png frant-192.png frant-512.png)
list(TRANSFORM FRANT_PAGE_ICONS PREPEND ${FRANT_PAGE_DIR}/ OUTPUT_VARIABLE icons)
add_custom_command(OUTPUT ${icons}
                   COMMAND ${FRANT_NODE} $<TARGET_FILE:frant_icon> ${FRANT_PAGE_DIR} 32 192 512
                   DEPENDS frant_icon COMMENT "Drawing the page's icons from the demo")
list(APPEND FRANT_PAGE_FILES ${icons})

# The service worker, which keeps every other file of the page for playing offline; named
# after them all, so that a new build's replaces the old one's (web/sw.js).
set(worked ${FRANT_PAGE_SOURCES} ${FRANT_PAGE_ICONS} frant.js frant.wasm)
add_custom_command(OUTPUT ${FRANT_PAGE_DIR}/sw.js
                   COMMAND ${FRANT_NODE} ${CMAKE_CURRENT_LIST_DIR}/PageWorker.mjs
                           ${CMAKE_SOURCE_DIR}/web/sw.js ${FRANT_PAGE_DIR}/sw.js ${FRANT_PAGE_DIR}
                           ${worked}
                   DEPENDS ${CMAKE_SOURCE_DIR}/web/sw.js ${CMAKE_CURRENT_LIST_DIR}/PageWorker.mjs
                           ${FRANT_PAGE_FILES} frant_page)
list(APPEND FRANT_PAGE_FILES ${FRANT_PAGE_DIR}/sw.js)
add_custom_target(frant_page_files ALL DEPENDS ${FRANT_PAGE_FILES})

# The stored runs, played by the program for Node: byte for byte the native build's logs.
enable_testing()
foreach(run seed1 seed7 keyed)
  add_test(NAME NodeStoredRun.${run}
           COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/replay-log.sh
                   ${CMAKE_SOURCE_DIR}/tests/logs/${run}.log node $<TARGET_FILE:frant>)
endforeach()
# The Node program starts with plain node, and its help says what it is.
add_test(NAME NodeProgram.version COMMAND node $<TARGET_FILE:frant> --version)
add_test(NAME NodeProgram.help COMMAND node $<TARGET_FILE:frant> --help)
set_tests_properties(NodeProgram.help PROPERTIES
  PASS_REGULAR_EXPRESSION "as a program for Node\\. It[ \n]+plays headless only"
  FAIL_REGULAR_EXPRESSION "\n  --(fullscreen|scale|record|font|jobs)|Keys in the window|plays in a[ \n]+window")
# The page's size, within the bounds the README states.
add_test(NAME PageSize COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/page-size.sh ${FRANT_PAGE_DIR}
                               620000 260000)

