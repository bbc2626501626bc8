# CLI11, nlohmann-json and xxHash for a cross-build: header-only, so the build
# machine's Debian headers serve any target as they are. Only their own
# folders are put on the include path (links in the build tree): the rest of
# the build machine's /usr/include must not shadow the target's C library.
set(qel_host_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${qel_host_headers})
foreach(folder CLI nlohmann)
  if(NOT EXISTS /usr/include/${folder})
    message(FATAL_ERROR "/usr/include/${folder} is missing: install libcli11-dev and nlohmann-json3-dev")
  endif()
  file(CREATE_LINK /usr/include/${folder} ${qel_host_headers}/${folder} SYMBOLIC)
endforeach()
add_library(CLI11::CLI11 INTERFACE IMPORTED)
set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${qel_host_headers})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${qel_host_headers})
# xxHash is one header (used with XXH_INLINE_ALL): the header alone is linked.
if(NOT EXISTS /usr/include/xxhash.h)
  message(FATAL_ERROR "/usr/include/xxhash.h is missing: install libxxhash-dev")
endif()
file(CREATE_LINK /usr/include/xxhash.h ${qel_host_headers}/xxhash.h SYMBOLIC)
add_library(xxHash::header INTERFACE IMPORTED)
set_target_properties(xxHash::header PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${qel_host_headers})
