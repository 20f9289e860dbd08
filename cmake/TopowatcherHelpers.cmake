# One static library per source folder. Every source file is compiled with
# XSOURCE_FILE set to its path below the tree without extension
# (for example "source/tcl/CArray"): assertion reports and exception lines
# name that text.
function(tq_set_source_names)
  foreach(src IN LISTS ARGN)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src})
    string(REGEX REPLACE "\\.[^./]*$" "" rel "${rel}")
    set_property(SOURCE ${src} APPEND PROPERTY COMPILE_DEFINITIONS "XSOURCE_FILE=\"${rel}\"")
  endforeach()
endfunction()

# tq_add_library(<name> [FOLDERS <folder>...] [EXCLUDE <file>...]) builds one
# static library from every source file of the given folders (default: the
# current one), relative to the current folder. EXCLUDE names source files,
# relative to the current folder, that belong to another target.
function(tq_add_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "FOLDERS;EXCLUDE")
  if(NOT arg_FOLDERS)
    set(arg_FOLDERS .)
  endif()
  set(srcs "")
  set(dirs "")
  foreach(d IN LISTS arg_FOLDERS)
    get_filename_component(dir ${CMAKE_CURRENT_SOURCE_DIR}/${d} ABSOLUTE)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND srcs ${found})
    list(APPEND dirs ${dir})
  endforeach()
  foreach(x IN LISTS arg_EXCLUDE)
    get_filename_component(file ${CMAKE_CURRENT_SOURCE_DIR}/${x} ABSOLUTE)
    list(REMOVE_ITEM srcs ${file})
  endforeach()
  add_library(${name} STATIC ${srcs})
  # The symbol check of the layers reads every library's archive.
  set_property(GLOBAL APPEND PROPERTY TQ_LIBRARIES ${name})
  tq_set_source_names(${srcs})
  target_include_directories(${name} PUBLIC ${dirs})
endfunction()

# Every *_test.cpp of a test folder becomes one test program linking the
# given libraries; its GoogleTest cases are registered with CTest. The test
# programs named (by file stem) after PEER carry the label "peer" (a real
# program from Debian on the other side), those after ORACLE the label
# "oracle" (results compared with an outside library).
# The folder's support/*.cpp are compiled once, into an object library
# every program of the folder links; USES names lower test folders whose
# support the programs take too (objects, and their folder on the include
# path, so that "support/X.h" finds it). DATA is the folder the programs
# know as TQ_TEST_DATA_DIR (default: the folder's data/).
function(tq_add_tests)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "DATA" "PEER;ORACLE;USES")
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp)
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  if(NOT arg_DATA)
    set(arg_DATA ${CMAKE_CURRENT_SOURCE_DIR}/data)
  endif()
  set(support_targets "")
  if(support)
    add_library(tests_${folder}_support OBJECT ${support})
    tq_set_source_names(${support})
    target_link_libraries(tests_${folder}_support PUBLIC ${arg_UNPARSED_ARGUMENTS} tq_testsupport GTest::gtest GTest::gmock)
    target_include_directories(tests_${folder}_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND support_targets tests_${folder}_support)
  endif()
  set(include_dirs ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(used IN LISTS arg_USES)
    if(TARGET tests_${used}_support)
      list(APPEND support_targets tests_${used}_support)
    endif()
    list(APPEND include_dirs ${PROJECT_SOURCE_DIR}/tests/${used})
  endforeach()
  if(support)
    target_include_directories(tests_${folder}_support PRIVATE ${include_dirs})
  endif()
  foreach(t IN LISTS tests)
    get_filename_component(stem ${t} NAME_WE)
    set(target "${folder}_${stem}")
    add_executable(${target} ${t})
    tq_set_source_names(${t})
    target_include_directories(${target} PRIVATE ${include_dirs})
    target_link_libraries(${target} PRIVATE ${support_targets} ${arg_UNPARSED_ARGUMENTS} tq_testsupport GTest::gtest GTest::gmock)
    target_compile_definitions(${target} PRIVATE
      TQ_TEST_DATA_DIR="${arg_DATA}"
      TQ_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    set(labels "")
    if(stem IN_LIST arg_PEER)
      list(APPEND labels peer)
    endif()
    if(stem IN_LIST arg_ORACLE)
      list(APPEND labels oracle)
    endif()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 LABELS "${labels}")
  endforeach()
endfunction()

# Program resources. tq_append_resources(<target> <folder>...) packs the
# resource sources in the folders into one resource-file image and appends
# it to the target's program file after every link, followed by the 8-byte
# trailer (the image's start offset, then "tQ!r") through which the program
# finds its resources. Adding a resource means adding a file. A folder the
# build writes names the target that writes it with tq_resources_made_by.
# Folder layout:
#   <folder>/<type>/<id>            the file's bytes are the resource
#   <folder>/<type>/<id> <name>     the same, with a name
# <type> is the four characters of the type ("%XX" for a byte a file name
# cannot hold, e.g. "snd%20"); <id> a signed 16-bit number. Three text forms,
# chosen by a suffix that is not part of the name: ".strs" (a string list,
# one string per line, UTF-8 stored as Mac Roman), ".longs" (32-bit
# numbers: decimal, 0x hex or 'four' codes; "#" starts a comment) and
# ".text" (UTF-8 stored as Mac Roman, line ends as carriage returns). Names
# beginning with "." are ignored.
function(tq_append_resources target)
  if(NOT TARGET tq_respack)
    add_executable(tq_respack ${PROJECT_SOURCE_DIR}/tools/ResPack.cpp)
    tq_set_source_names(${PROJECT_SOURCE_DIR}/tools/ResPack.cpp)
    target_link_libraries(tq_respack PRIVATE tq_foundation)
  endif()
  foreach(folder IN LISTS ARGN)
    get_property(maker GLOBAL PROPERTY tq_resources_made_by_${folder})
    if(maker)
      # Written by the build: its files are outputs, not sources to glob.
      get_property(outputs GLOBAL PROPERTY tq_resources_outputs_${folder})
      set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${outputs})
      add_dependencies(${target} ${maker})
    else()
      file(GLOB_RECURSE sources LIST_DIRECTORIES true CONFIGURE_DEPENDS ${folder}/*)
      set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${folder} ${sources})
    endif()
  endforeach()
  add_dependencies(${target} tq_respack)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND tq_respack ${ARGN} $<TARGET_FILE:${target}>
    COMMENT "Appending the resources of ${ARGN} to ${target}"
    VERBATIM)
endfunction()

# tq_resources_made_by(<folder> <target> <file>...): the resource folder
# <folder> of the build tree holds the files, which the target writes.
function(tq_resources_made_by folder target)
  set_property(GLOBAL PROPERTY tq_resources_made_by_${folder} ${target})
  set_property(GLOBAL PROPERTY tq_resources_outputs_${folder} ${ARGN})
endfunction()
