# The built-in data of the Bible catalogs, embedded in the program: the data/ texts (book
# catalog, book aliases, hosted resource catalog) and the built-in Bible archive, which a
# generator in tools/ makes at build time from the SWORD modules that Debian ships
# (sword-text-kjv, sword-text-web, read with mod2imp from libsword-utils). The bytes are
# placed by generated assembly files with `.incbin` in the folder that reads them (the catalog
# texts in catalogs, the archive in translations); each is reassembled only when one of its
# inputs changes.
enable_language(ASM)

find_program(ELUVORA_MOD2IMP mod2imp REQUIRED)
set(ELUVORA_SWORD_DIR /usr/share/sword CACHE PATH "Root of the installed SWORD modules")

add_executable(eluvora_builtin_bibles_generator ${CMAKE_SOURCE_DIR}/tools/builtin_bibles/generate_builtin_bibles.cpp)
target_link_libraries(eluvora_builtin_bibles_generator PRIVATE nlohmann_json::nlohmann_json PkgConfig::LIBZIP)

set(eluvora_builtin_bibles_zip ${CMAKE_BINARY_DIR}/generated/builtin_bibles.zip)
file(GLOB eluvora_sword_inputs
  ${ELUVORA_SWORD_DIR}/mods.d/engKJV2006eb.conf ${ELUVORA_SWORD_DIR}/mods.d/engWEB2015eb.conf
  ${ELUVORA_SWORD_DIR}/modules/texts/ztext/engKJV2006eb/* ${ELUVORA_SWORD_DIR}/modules/texts/ztext/engWEB2015eb/*)
add_custom_command(
  OUTPUT ${eluvora_builtin_bibles_zip}
  COMMAND ${CMAKE_COMMAND} -E env SWORD_PATH=${ELUVORA_SWORD_DIR}
          $<TARGET_FILE:eluvora_builtin_bibles_generator>
          --mod2imp ${ELUVORA_MOD2IMP}
          --catalog ${CMAKE_SOURCE_DIR}/data/book_catalog.json
          --output ${eluvora_builtin_bibles_zip}
  DEPENDS eluvora_builtin_bibles_generator ${CMAKE_SOURCE_DIR}/data/book_catalog.json ${eluvora_sword_inputs}
  COMMENT "Generating the built-in Bible archive from the SWORD modules"
  VERBATIM)

# The Strong's study package "study.json": the KJV's Strong's tags from the built-in archive
# and the Strong's dictionaries of sword-dict-strongs-greek and sword-dict-strongs-hebrew.
add_executable(eluvora_study_package_generator ${CMAKE_SOURCE_DIR}/tools/study_package/generate_study_package.cpp)
target_link_libraries(eluvora_study_package_generator PRIVATE nlohmann_json::nlohmann_json PkgConfig::LIBZIP)
set(eluvora_study_package_json ${CMAKE_BINARY_DIR}/generated/study.json)
# The lexicon edition's records, from the same dictionaries.
set(eluvora_lexicon_entries ${CMAKE_BINARY_DIR}/generated/lexicon_entries.jsonl)
file(GLOB eluvora_strongs_inputs
  ${ELUVORA_SWORD_DIR}/mods.d/strongsgreek.conf ${ELUVORA_SWORD_DIR}/mods.d/strongshebrew.conf
  ${ELUVORA_SWORD_DIR}/modules/lexdict/zld/strongsgreek/* ${ELUVORA_SWORD_DIR}/modules/lexdict/zld/strongshebrew/*)
add_custom_command(
  OUTPUT ${eluvora_study_package_json} ${eluvora_lexicon_entries}
  COMMAND ${CMAKE_COMMAND} -E env SWORD_PATH=${ELUVORA_SWORD_DIR}
          $<TARGET_FILE:eluvora_study_package_generator>
          --mod2imp ${ELUVORA_MOD2IMP}
          --bibles ${eluvora_builtin_bibles_zip}
          --output ${eluvora_study_package_json}
          --lexicon ${eluvora_lexicon_entries}
  DEPENDS eluvora_study_package_generator ${eluvora_builtin_bibles_zip} ${eluvora_strongs_inputs}
  COMMENT "Generating the Strong's study package from the SWORD modules"
  VERBATIM)

# The content host: a static folder (catalog.json and the objects it names) made from the
# built-in archive, with the program's built-in content catalog and hosted resource catalog
# written by the same run, so that their sizes and digests are those of real files.
add_executable(eluvora_content_host_builder ${CMAKE_SOURCE_DIR}/tools/content_host/build_content_host.cpp
  ${CMAKE_SOURCE_DIR}/tools/content_host/commentary_packages.cpp)
target_link_libraries(eluvora_content_host_builder PRIVATE nlohmann_json::nlohmann_json PkgConfig::LIBZIP OpenSSL::Crypto)
set(ELUVORA_CONTENT_HOST_DIR ${CMAKE_BINARY_DIR}/content-host)
set(eluvora_content_catalog_json ${CMAKE_BINARY_DIR}/generated/content_catalog.json)
set(eluvora_hosted_catalog_json ${CMAKE_BINARY_DIR}/generated/hosted_catalog.json)
set(eluvora_commentary_catalog_json ${CMAKE_BINARY_DIR}/generated/commentary_catalog.json)
set(eluvora_study_editions_json ${CMAKE_BINARY_DIR}/generated/study_editions.json)
# The commentary packages come from SWORD commentary modules (sword-comm-tdavid, sword-comm-scofield).
file(GLOB eluvora_sword_commentary_inputs
  ${ELUVORA_SWORD_DIR}/mods.d/tdavid.conf ${ELUVORA_SWORD_DIR}/mods.d/scofield.conf
  ${ELUVORA_SWORD_DIR}/modules/comments/zcom/tdavid/* ${ELUVORA_SWORD_DIR}/modules/comments/zcom/scofield/*)
add_custom_command(
  OUTPUT ${eluvora_content_catalog_json} ${eluvora_hosted_catalog_json} ${eluvora_commentary_catalog_json}
         ${ELUVORA_CONTENT_HOST_DIR}/catalog.json ${eluvora_study_editions_json}
  COMMAND $<TARGET_FILE:eluvora_content_host_builder>
          --bibles ${eluvora_builtin_bibles_zip}
          --template ${CMAKE_SOURCE_DIR}/data/content_host.json
          --hosted-template ${CMAKE_SOURCE_DIR}/data/hosted_catalog.json
          --base-url ${ELUVORA_CONTENT_BASE_URL}
          --output ${ELUVORA_CONTENT_HOST_DIR}
          --content-catalog ${eluvora_content_catalog_json}
          --hosted-catalog ${eluvora_hosted_catalog_json}
          --study ${eluvora_study_package_json}
          --commentary-template ${CMAKE_SOURCE_DIR}/data/commentary_host.json
          --books ${CMAKE_SOURCE_DIR}/data/book_catalog.json
          --mod2imp ${ELUVORA_MOD2IMP} --sword-path ${ELUVORA_SWORD_DIR}
          --commentary-catalog ${eluvora_commentary_catalog_json}
          --lexicon ${eluvora_lexicon_entries}
          --editions-template ${CMAKE_SOURCE_DIR}/data/study_editions.json
          --editions ${eluvora_study_editions_json}
  DEPENDS eluvora_content_host_builder ${eluvora_builtin_bibles_zip} ${eluvora_study_package_json}
          ${eluvora_lexicon_entries} ${CMAKE_SOURCE_DIR}/data/study_editions.json
          ${CMAKE_SOURCE_DIR}/data/content_host.json ${CMAKE_SOURCE_DIR}/data/hosted_catalog.json
          ${CMAKE_SOURCE_DIR}/data/commentary_host.json ${CMAKE_SOURCE_DIR}/data/book_catalog.json
          ${eluvora_sword_commentary_inputs}
  COMMENT "Building the content host folder and the built-in catalogs"
  VERBATIM)

# The embedded data, one assembly file per folder that reads it: symbol → file, each symbol
# with a matching `<symbol>_end`.
function(eluvora_embed_data target asm_name)
  set(asm "/* Generated by cmake/builtin_bibles.cmake: built-in data texts and archives. */\n")
  set(inputs)
  foreach(item IN LISTS ARGN)
    string(REPLACE "=" ";" pair "${item}")
    list(GET pair 0 symbol)
    list(GET pair 1 path)
    list(APPEND inputs ${path})
    string(APPEND asm
      "    .section .rodata.${symbol},\"a\",@progbits\n"
      "    .balign 16\n"
      "    .globl ${symbol}\n    .type ${symbol}, @object\n"
      "${symbol}:\n    .incbin \"${path}\"\n"
      "    .globl ${symbol}_end\n${symbol}_end:\n    .byte 0\n")
  endforeach()
  string(APPEND asm "    .section .note.GNU-stack,\"\",@progbits\n")
  set(asm_file ${CMAKE_BINARY_DIR}/generated/${asm_name})
  file(CONFIGURE OUTPUT ${asm_file} CONTENT "${asm}" @ONLY)
  set_source_files_properties(${asm_file} PROPERTIES OBJECT_DEPENDS "${inputs}")
  target_sources(${target} PRIVATE ${asm_file})
endfunction()

eluvora_embed_data(eluvora_catalogs catalog_data.S
  "eluvora_data_book_catalog_json=${CMAKE_SOURCE_DIR}/data/book_catalog.json"
  "eluvora_data_book_aliases_json=${CMAKE_SOURCE_DIR}/data/book_aliases.json"
  "eluvora_data_hosted_catalog_json=${eluvora_hosted_catalog_json}"
  "eluvora_data_content_catalog_json=${eluvora_content_catalog_json}"
  "eluvora_data_builtin_bible_list_json=${CMAKE_SOURCE_DIR}/data/builtin_bible_list.json"
  "eluvora_data_ebible_catalog_json=${CMAKE_SOURCE_DIR}/data/ebible_catalog.json"
  "eluvora_data_wordproject_catalog_json=${CMAKE_SOURCE_DIR}/data/wordproject_catalog.json")
eluvora_embed_data(eluvora_commentaries commentary_data.S
  "eluvora_data_commentary_catalog_json=${eluvora_commentary_catalog_json}"
  "eluvora_data_commentary_books_json=${CMAKE_SOURCE_DIR}/data/commentary_books.json")
eluvora_embed_data(eluvora_translations builtin_bibles_data.S
  "eluvora_builtin_bibles_zip=${eluvora_builtin_bibles_zip}")
eluvora_embed_data(eluvora_study study_data.S
  "eluvora_data_study_editions_json=${eluvora_study_editions_json}")

# The interface's copy of the content catalog follows the content host: a test refuses drift,
# and a target rewrites the copy from the generated catalog.
set(eluvora_interface_catalog_args -DGENERATED=${eluvora_content_catalog_json} -P ${CMAKE_SOURCE_DIR}/cmake/interface_content_catalog.cmake)
add_custom_target(update_interface_content_catalog
  COMMAND ${CMAKE_COMMAND} -DMODE=update -DINTERFACE=${CMAKE_SOURCE_DIR}/data/content_catalog.json ${eluvora_interface_catalog_args}
  DEPENDS ${eluvora_content_catalog_json}
  COMMENT "Writing the content host's catalog into the interface's data")
add_test(NAME interface_content_catalog_matches_content_host
  COMMAND ${CMAKE_COMMAND} -DMODE=check -DINTERFACE=${CMAKE_SOURCE_DIR}/data/content_catalog.json ${eluvora_interface_catalog_args})
add_test(NAME interface_content_catalog_refuses_missing_bibles
  COMMAND ${CMAKE_COMMAND} -DMODE=check -DINTERFACE=${CMAKE_SOURCE_DIR}/tests/fixtures/content_catalog/bibles_missing.json ${eluvora_interface_catalog_args})
set_tests_properties(interface_content_catalog_refuses_missing_bibles PROPERTIES
  PASS_REGULAR_EXPRESSION "differs[ \n]+from[ \n]+the[ \n]+content[ \n]+host's")
