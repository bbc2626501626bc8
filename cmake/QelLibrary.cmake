# Include folders per library, so that the compiler itself refuses an include
# that reaches upward or into another library's private headers
# (scripts/check-layers remains as the second line).
#
# The repository root is no include folder. Each folder's headers are linked
# into the build tree under the names the includes use ("engine/ChannelList.h"),
# one tree per kind of reader:
#
#   <build>/include/<target>/public/<folder>/         the folder's headers but the
#       PRIVATE ones; PUBLIC to <target>, so that a library or program sees them
#       only by linking <target> (directly or through a library above it).
#   <build>/include/<target>/private/<folder>/        the PRIVATE headers; the
#       library's own sources, and its tests through <target>_internals.
#   <build>/include/<target>/test-support/<folder>/tests/   the TEST_SUPPORT
#       headers of <folder>/tests: helpers that other folders' tests use too,
#       through <target>_test_support.
#   <build>/include/<target>/tests/<folder>/tests/    the other headers of
#       <folder>/tests: the folder's own tests only (<target>_internals).
#
# The headers are links, not copies, so that an edit in the source tree is what
# the compiler reads (its messages name a header by its link). The globs are checked again at every build
# (CONFIGURE_DEPENDS): a new header is public at the next build without
# touching a CMakeLists.txt; a private one must be named there.

set(QEL_INCLUDE_ROOT ${PROJECT_BINARY_DIR}/include)

# Empties DIR, then links DIR/FOLDER/NAME to the source file FOLDER/NAME for
# each NAME given, so that a header dropped from a list leaves no link behind.
function(qel_link_headers dir folder)
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir}/${folder})
  foreach(name IN LISTS ARGN)
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder}/${name} ${dir}/${folder}/${name} SYMBOLIC)
  endforeach()
endfunction()

# The file names (no folder) of the headers directly in FOLDER.
function(qel_glob_headers out folder)
  file(GLOB paths CONFIGURE_DEPENDS LIST_DIRECTORIES false ${PROJECT_SOURCE_DIR}/${folder}/*.h)
  set(names "")
  foreach(path IN LISTS paths)
    get_filename_component(name ${path} NAME)
    list(APPEND names ${name})
  endforeach()
  list(SORT names)
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# Fails the configuration when a name in NAMES is not among HEADERS: a header
# named private or shared that was renamed or removed would otherwise quietly
# become public, or vanish from the tests' view.
function(qel_require_headers what folder names headers)
  foreach(name IN LISTS names)
    if(NOT name IN_LIST headers)
      message(FATAL_ERROR "${what} header ${folder}/${name} does not exist")
    endif()
  endforeach()
endfunction()

# qel_library_headers(<target> [PRIVATE <header>...] [TEST_SUPPORT <header>...])
#
# For the library <target> made in the current folder: its include folders as
# above, and two INTERFACE targets for tests:
#   <target>_test_support  <target> and the TEST_SUPPORT headers of its tests
#                          folder; another folder's tests link it.
#   <target>_internals     the private headers and every header of the tests
#                          folder; only the folder's own tests link it.
# PRIVATE and TEST_SUPPORT name file names (Definitions.h), not paths.
function(qel_library_headers target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "PRIVATE;TEST_SUPPORT")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "qel_library_headers(${target}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(root ${QEL_INCLUDE_ROOT}/${target})

  qel_glob_headers(headers ${folder})
  qel_require_headers("Private" ${folder} "${arg_PRIVATE}" "${headers}")
  set(public ${headers})
  if(arg_PRIVATE)
    list(REMOVE_ITEM public ${arg_PRIVATE})
  endif()
  qel_link_headers(${root}/public ${folder} ${public})
  qel_link_headers(${root}/private ${folder} ${arg_PRIVATE})
  target_include_directories(${target} PUBLIC ${root}/public PRIVATE ${root}/private)

  qel_glob_headers(test_headers ${folder}/tests)
  qel_require_headers("Test support" ${folder}/tests "${arg_TEST_SUPPORT}" "${test_headers}")
  set(own_test_headers ${test_headers})
  if(arg_TEST_SUPPORT)
    list(REMOVE_ITEM own_test_headers ${arg_TEST_SUPPORT})
  endif()
  qel_link_headers(${root}/test-support ${folder}/tests ${arg_TEST_SUPPORT})
  qel_link_headers(${root}/tests ${folder}/tests ${own_test_headers})

  add_library(${target}_test_support INTERFACE)
  target_include_directories(${target}_test_support INTERFACE ${root}/test-support)
  target_link_libraries(${target}_test_support INTERFACE ${target})

  add_library(${target}_internals INTERFACE)
  target_include_directories(${target}_internals INTERFACE ${root}/private ${root}/tests)
  target_link_libraries(${target}_internals INTERFACE ${target}_test_support)
endfunction()
