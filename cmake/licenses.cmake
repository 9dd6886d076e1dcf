# The licences of what the program bundles, collected at build time by
# tools/licenses/collect_licenses.mjs into build/licenses: each licence file of the npm packages
# the interface build bundles (fonts included), the Debian copyright file of each library
# compiled into the program from its headers and of each Debian font package the interface ships. The program carries the folder under "/licenses/"
# (cmake/embedded_files.cmake) and the package installs it in /usr/share/doc/eluvora.
set(ELUVORA_LICENSES_DIR ${CMAKE_BINARY_DIR}/licenses)

# Header-only libraries compiled in: the Debian package that owns each header. (None today: the
# HTTP library the tests serve their loopback hosts with is not part of the program.)
set(eluvora_compiled_in_headers)
set(eluvora_debian_licences)
set(eluvora_debian_copyrights)
foreach(header IN LISTS eluvora_compiled_in_headers)
  execute_process(COMMAND dpkg-query -S ${header} OUTPUT_VARIABLE owner RESULT_VARIABLE status
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "No Debian package owns ${header}; its licence cannot be carried")
  endif()
  string(REGEX REPLACE "[:,].*$" "" package "${owner}")
  set(copyright /usr/share/doc/${package}/copyright)
  list(APPEND eluvora_debian_licences --debian ${package}=${copyright})
  list(APPEND eluvora_debian_copyrights ${copyright})
endforeach()

# Font files the interface ships from Debian's font packages (web/src/styles/debianFonts.css).
set(eluvora_bundled_font_packages fonts-noto-core fonts-sil-abyssinica)
foreach(package IN LISTS eluvora_bundled_font_packages)
  set(copyright /usr/share/doc/${package}/copyright)
  if(NOT EXISTS ${copyright})
    message(FATAL_ERROR "${package} is not installed; the interface's fonts and their licence come from it")
  endif()
  list(APPEND eluvora_debian_licences --debian ${package}=${copyright})
  list(APPEND eluvora_debian_copyrights ${copyright})
endforeach()

find_program(ELUVORA_NODE node REQUIRED)
set(eluvora_licence_inputs)
set(eluvora_npm_licences)
if(ELUVORA_BUILD_WEB AND EXISTS ${ELUVORA_WEB_DIR}/package-lock.json)
  set(eluvora_npm_licences --lock ${ELUVORA_WEB_DIR}/package-lock.json --modules ${ELUVORA_WEB_DIR}/node_modules)
  set(eluvora_licence_inputs ${ELUVORA_WEB_DIR}/package-lock.json ${ELUVORA_WEB_DIR}/node_modules/.package-lock.json)
  # pdf.js carries fonts and image decoders under licences of their own, beside its own licence;
  # the interface ships them (pdfjs/standard_fonts, pdfjs/wasm).
  set(pdfjs ${ELUVORA_WEB_DIR}/node_modules/pdfjs-dist)
  list(APPEND eluvora_npm_licences
    "--shipped" "Foxit fonts (pdf.js standard fonts)=${pdfjs}/standard_fonts/LICENSE_FOXIT"
    "--shipped" "Liberation fonts (pdf.js standard fonts)=${pdfjs}/standard_fonts/LICENSE_LIBERATION"
    "--shipped" "JBIG2 decoder (pdf.js)=${pdfjs}/wasm/LICENSE_JBIG2,${pdfjs}/wasm/LICENSE_PDFJS_JBIG2"
    "--shipped" "OpenJPEG decoder (pdf.js)=${pdfjs}/wasm/LICENSE_OPENJPEG,${pdfjs}/wasm/LICENSE_PDFJS_OPENJPEG"
    "--shipped" "QCMS colour management (pdf.js)=${pdfjs}/wasm/LICENSE_QCMS,${pdfjs}/wasm/LICENSE_PDFJS_QCMS")
endif()
set(eluvora_licenses_stamp ${CMAKE_BINARY_DIR}/licenses.stamp)
add_custom_command(
  OUTPUT ${eluvora_licenses_stamp}
  COMMAND ${ELUVORA_NODE} ${CMAKE_SOURCE_DIR}/tools/licenses/collect_licenses.mjs --out ${ELUVORA_LICENSES_DIR}
          ${eluvora_npm_licences} ${eluvora_debian_licences}
  COMMAND ${CMAKE_COMMAND} -E touch ${eluvora_licenses_stamp}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/licenses/collect_licenses.mjs ${eluvora_licence_inputs} ${eluvora_debian_copyrights}
  COMMENT "Collecting the licences of the bundled software"
  VERBATIM)
add_custom_target(eluvora_licenses DEPENDS ${eluvora_licenses_stamp})
