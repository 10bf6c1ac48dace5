# The page in the browser, built by `make web` into BUILD/site: the module
# (basconst.js and basconst.wasm, an ES module made by Emscripten) beside the
# page's own files, ready for any static host. Included by CMakeLists.txt when
# BASCONST_WEB is on, after the libraries.
set(BASCONST_SITE ${PROJECT_BINARY_DIR}/site)

add_executable(basconst_page src/web/web_api.cpp)
target_link_libraries(basconst_page PRIVATE basconst_web basconst_warnings)
target_compile_definitions(basconst_page PRIVATE BASCONST_VERSION="${PROJECT_VERSION}")
set_target_properties(basconst_page PROPERTIES OUTPUT_NAME basconst RUNTIME_OUTPUT_DIRECTORY ${BASCONST_SITE})
# An ES module the page imports (createBasconst), for browsers only; the
# memory grows with the picture (a 1024 x 768 one needs more than the first
# 16 MB).
target_link_options(basconst_page PRIVATE -lembind -sMODULARIZE -sEXPORT_ES6 -sEXPORT_NAME=createBasconst
  -sALLOW_MEMORY_GROWTH -sENVIRONMENT=web)

# The page's own files, copied whenever they change.
set(BASCONST_PAGE_FILES index.html style.css app.js converter.js form.js preview.js files.js)
set(copied)
foreach(file ${BASCONST_PAGE_FILES})
  add_custom_command(OUTPUT ${BASCONST_SITE}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/web/${file} ${BASCONST_SITE}/${file}
    DEPENDS ${PROJECT_SOURCE_DIR}/web/${file})
  list(APPEND copied ${BASCONST_SITE}/${file})
endforeach()
add_custom_target(basconst_site ALL DEPENDS ${copied} basconst_page)
