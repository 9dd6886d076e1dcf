# The embedded file table: the built web interface (web/dist, built here with npm when
# ELUVORA_BUILD_WEB is on), the host's test pages under "/__test/", fallback pages for a tree
# without the interface, and the page bridge script. tools/embed.cpp writes one source and one
# blob into the build folder; it runs on every build but rewrites them only when a file
# changed, so unchanged files recompile nothing.
set(ELUVORA_WEB_DIR ${CMAKE_SOURCE_DIR}/web)
# Shared by every build folder of this checkout (the interface is built in the source tree).
if(IS_DIRECTORY ${ELUVORA_WEB_DIR})
  set(ELUVORA_WEB_LOCK ${ELUVORA_WEB_DIR}/.build-lock)
else()
  set(ELUVORA_WEB_LOCK ${CMAKE_BINARY_DIR}/embed.lock)
endif()
find_program(ELUVORA_FLOCK flock REQUIRED)

add_executable(eluvora_embed ${CMAKE_SOURCE_DIR}/tools/embed.cpp)
target_link_libraries(eluvora_embed PRIVATE PkgConfig::BROTLI OpenSSL::Crypto Threads::Threads)

if(ELUVORA_BUILD_WEB AND EXISTS ${ELUVORA_WEB_DIR}/package.json)
  find_program(ELUVORA_NPM npm REQUIRED)
  # Several build folders may share one checkout: every npm step and the embedding hold the
  # same lock, so no one reads web/dist while another build rewrites it.
  add_custom_command(
    OUTPUT ${ELUVORA_WEB_DIR}/node_modules/.package-lock.json
    COMMAND ${ELUVORA_FLOCK} ${ELUVORA_WEB_LOCK} ${CMAKE_COMMAND} -DNPM=${ELUVORA_NPM} -P ${CMAKE_SOURCE_DIR}/cmake/npm_install.cmake
    WORKING_DIRECTORY ${ELUVORA_WEB_DIR}
    DEPENDS ${ELUVORA_WEB_DIR}/package.json ${ELUVORA_WEB_DIR}/package-lock.json ${CMAKE_SOURCE_DIR}/cmake/npm_install.cmake
    COMMENT "Installing the web interface's packages (npm)")
  file(GLOB_RECURSE web_sources CONFIGURE_DEPENDS
    ${ELUVORA_WEB_DIR}/src/* ${ELUVORA_WEB_DIR}/public/*)
  file(GLOB web_top_files CONFIGURE_DEPENDS
    ${ELUVORA_WEB_DIR}/*.html ${ELUVORA_WEB_DIR}/*.json ${ELUVORA_WEB_DIR}/*.ts ${ELUVORA_WEB_DIR}/*.js
    ${ELUVORA_WEB_DIR}/*.mjs ${ELUVORA_WEB_DIR}/*.cjs)
  set(web_stamp ${CMAKE_BINARY_DIR}/web-build.stamp)
  add_custom_command(
    OUTPUT ${web_stamp}
    COMMAND ${ELUVORA_FLOCK} ${ELUVORA_WEB_LOCK} ${ELUVORA_NPM} run build
    COMMAND ${CMAKE_COMMAND} -E touch ${web_stamp}
    WORKING_DIRECTORY ${ELUVORA_WEB_DIR}
    DEPENDS ${ELUVORA_WEB_DIR}/node_modules/.package-lock.json ${web_sources} ${web_top_files}
    COMMENT "Building the web interface (npm run build)")
  add_custom_target(eluvora_web DEPENDS ${web_stamp})
endif()

set(embedded_cpp ${CMAKE_BINARY_DIR}/generated/embedded_table.cpp)
set(embedded_blob ${CMAKE_BINARY_DIR}/generated/embedded_files.bin)
add_custom_target(eluvora_embedded_files
  COMMAND ${ELUVORA_FLOCK} ${ELUVORA_WEB_LOCK} $<TARGET_FILE:eluvora_embed>
    --cpp ${embedded_cpp} --blob ${embedded_blob} --cache ${CMAKE_BINARY_DIR}/embedded-cache
    --tree /=${ELUVORA_WEB_DIR}/dist
    --tree /__test/=${CMAKE_SOURCE_DIR}/tests/host_pages
    --fallback /=${CMAKE_SOURCE_DIR}/tests/host_pages/fallback
    --raw bridge=${CMAKE_SOURCE_DIR}/src/host/bridge.js
  BYPRODUCTS ${embedded_cpp} ${embedded_blob}
  DEPENDS eluvora_embed
  COMMENT "Embedding the web files"
  VERBATIM)
if(TARGET eluvora_web)
  add_dependencies(eluvora_embedded_files eluvora_web)
endif()
set_source_files_properties(${embedded_cpp} PROPERTIES GENERATED TRUE OBJECT_DEPENDS ${embedded_blob})
target_sources(eluvora_host PRIVATE ${embedded_cpp})
add_dependencies(eluvora_host eluvora_embedded_files)
