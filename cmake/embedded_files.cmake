# The embedded file table: the built web interface (web/dist, built here with npm when
# ELUVORA_BUILD_WEB is on), the licences of what the program bundles under "/licenses/"
# (cmake/licenses.cmake), fallback pages for a tree without the interface, the page bridge
# script, and in the test build's table the host's test pages under "/__test/". tools/embed.cpp
# writes one source and one blob per table into the build folder; it runs on every build but rewrites them only when a file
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
  # The native settings the interface learns (which audio hosts and update service are real): written to a file the
  # web build depends on, so that a changed setting rebuilds the interface.
  file(READ ${CMAKE_SOURCE_DIR}/data/hosted_catalog.json eluvora_hosted_template)
  string(JSON eluvora_hosted_audio_count LENGTH "${eluvora_hosted_template}" audio)
  if(eluvora_hosted_audio_count GREATER 0)
    set(eluvora_hosted_amharic_audio true)
  else()
    set(eluvora_hosted_amharic_audio "")
  endif()
  # The interface imports the built-in data texts of data/ as well.
  file(GLOB web_data CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/*.json)
  # The addresses the interface fetches itself, the same values the content policy names.
  set(web_fetch_settings ELUVORA_PHOTO_API_URL=${ELUVORA_PHOTO_API_URL} ELUVORA_PHOTO_IMAGE_ORIGIN=${ELUVORA_PHOTO_IMAGE_ORIGIN}
      ELUVORA_PHOTO_THUMB_ORIGIN=${ELUVORA_PHOTO_THUMB_ORIGIN} ELUVORA_CORVANE_API_URL=${ELUVORA_CORVANE_API_URL}
      ELUVORA_CORVANE_IMAGE_PREFIX=${ELUVORA_CORVANE_IMAGE_PREFIX})
  list(JOIN web_fetch_settings "\n" web_fetch_settings_text)
  set(web_settings_file ${CMAKE_BINARY_DIR}/generated/web-settings.txt)
  file(CONFIGURE OUTPUT ${web_settings_file} CONTENT
    "ELUVORA_AUDIO_FILE_HOST=${ELUVORA_AUDIO_FILE_HOST}\nELUVORA_AUDIO_TIMING_HOST=${ELUVORA_AUDIO_TIMING_HOST}\nELUVORA_HOSTED_AMHARIC_AUDIO=${eluvora_hosted_amharic_audio}\nELUVORA_UPDATE_BASE_URL=${ELUVORA_UPDATE_BASE_URL}\n${web_fetch_settings_text}")
  add_custom_command(
    OUTPUT ${web_stamp}
    COMMAND ${CMAKE_COMMAND} -E env ELUVORA_AUDIO_FILE_HOST=${ELUVORA_AUDIO_FILE_HOST}
            ELUVORA_AUDIO_TIMING_HOST=${ELUVORA_AUDIO_TIMING_HOST} ELUVORA_HOSTED_AMHARIC_AUDIO=${eluvora_hosted_amharic_audio}
            ELUVORA_UPDATE_BASE_URL=${ELUVORA_UPDATE_BASE_URL}
            ${web_fetch_settings} ${ELUVORA_FLOCK} ${ELUVORA_WEB_LOCK} ${ELUVORA_NPM} run build
    COMMAND ${CMAKE_COMMAND} -E touch ${web_stamp}
    WORKING_DIRECTORY ${ELUVORA_WEB_DIR}
    DEPENDS ${ELUVORA_WEB_DIR}/node_modules/.package-lock.json ${web_sources} ${web_top_files} ${web_data} ${web_settings_file}
    COMMENT "Building the web interface (npm run build)")
  add_custom_target(eluvora_web DEPENDS ${web_stamp})
endif()

include(${CMAKE_SOURCE_DIR}/cmake/licenses.cmake)

# Two tables from the same files: the program's, and the test build's, which also carries the
# host's test pages under "/__test/". Only `eluvora-test-pages` (the end-to-end tests' program)
# and the tests link the second; the program answers not-found for those paths.
set(embedded_common_args
  --cache ${CMAKE_BINARY_DIR}/embedded-cache
  --tree /=${ELUVORA_WEB_DIR}/dist
  --tree /licenses/=${ELUVORA_LICENSES_DIR}
  --fallback /=${CMAKE_SOURCE_DIR}/tests/host_pages/fallback
  --raw bridge=${CMAKE_SOURCE_DIR}/src/host/bridge.js)
set(embedded_cpp ${CMAKE_BINARY_DIR}/generated/embedded_table.cpp)
set(embedded_blob ${CMAKE_BINARY_DIR}/generated/embedded_files.bin)
set(embedded_test_cpp ${CMAKE_BINARY_DIR}/generated/embedded_table_test_pages.cpp)
set(embedded_test_blob ${CMAKE_BINARY_DIR}/generated/embedded_files_test_pages.bin)
add_custom_target(eluvora_embedded_files
  COMMAND ${ELUVORA_FLOCK} ${ELUVORA_WEB_LOCK} $<TARGET_FILE:eluvora_embed>
    --cpp ${embedded_cpp} --blob ${embedded_blob} ${embedded_common_args}
  COMMAND ${ELUVORA_FLOCK} ${ELUVORA_WEB_LOCK} $<TARGET_FILE:eluvora_embed>
    --cpp ${embedded_test_cpp} --blob ${embedded_test_blob} ${embedded_common_args}
    --tree /__test/=${CMAKE_SOURCE_DIR}/tests/host_pages
  BYPRODUCTS ${embedded_cpp} ${embedded_blob} ${embedded_test_cpp} ${embedded_test_blob}
  DEPENDS eluvora_embed
  COMMENT "Embedding the web files"
  VERBATIM)
add_dependencies(eluvora_embedded_files eluvora_licenses)
if(TARGET eluvora_web)
  add_dependencies(eluvora_embedded_files eluvora_web)
endif()
set_source_files_properties(${embedded_cpp} PROPERTIES GENERATED TRUE OBJECT_DEPENDS ${embedded_blob})
set_source_files_properties(${embedded_test_cpp} PROPERTIES GENERATED TRUE OBJECT_DEPENDS ${embedded_test_blob})
# Object libraries: their objects go straight into each executable that links them, whatever
# the order of the folder libraries on its link line.
add_library(eluvora_embedded_product OBJECT ${embedded_cpp})
add_library(eluvora_embedded_test_pages OBJECT ${embedded_test_cpp})
foreach(table IN ITEMS eluvora_embedded_product eluvora_embedded_test_pages)
  target_include_directories(${table} PRIVATE ${CMAKE_SOURCE_DIR}/src)
  add_dependencies(${table} eluvora_embedded_files)
endforeach()
# The test pages' table is linked only by the test programs and the test-pages program.
if(NOT ELUVORA_TESTS)
  set_target_properties(eluvora_embedded_test_pages PROPERTIES EXCLUDE_FROM_ALL ON)
endif()
