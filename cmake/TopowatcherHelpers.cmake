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

# tq_source_units(<out> <name> <source>...) writes the units that compile a
# library's sources eight to a file, each source of one folder, in name
# order, under its own XSOURCE_FILE, and sets <out> to their paths. Most of
# a source file's compile is the object model's and the standard library's
# headers, which a unit pays for once; so names a source file keeps to
# itself must not clash with those of its folder's other files. A unit
# includes its sources by paths relative to itself, so that trees at the
# same depth share their compiles through the compiler cache.
function(tq_source_units out name)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/units)
  set(units "")
  set(groups "")
  foreach(src IN LISTS ARGN)
    get_filename_component(folder ${src} DIRECTORY)
    string(MAKE_C_IDENTIFIER "${folder}" key)
    if(NOT key IN_LIST groups)
      list(APPEND groups ${key})
      set(files_${key} "")
    endif()
    list(APPEND files_${key} ${src})
  endforeach()
  set(n 0)
  foreach(key IN LISTS groups)
    list(SORT files_${key})
    set(count 0)
    set(content "")
    list(LENGTH files_${key} total)
    foreach(src IN LISTS files_${key})
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src})
      string(REGEX REPLACE "\\.[^./]*$" "" rel "${rel}")
      file(RELATIVE_PATH inc ${dir} ${src})
      string(APPEND content "#undef XSOURCE_FILE\n#define XSOURCE_FILE \"${rel}\"\n#include \"${inc}\"\n")
      math(EXPR count "${count} + 1")
      math(EXPR total "${total} - 1")
      if(count EQUAL 8 OR total EQUAL 0)
        math(EXPR n "${n} + 1")
        set(unit ${dir}/${name}_${n}.cpp)
        file(CONFIGURE OUTPUT ${unit} CONTENT "${content}" @ONLY)
        list(APPEND units ${unit})
        set(count 0)
        set(content "")
      endif()
    endforeach()
  endforeach()
  set(${out} ${units} PARENT_SCOPE)
endfunction()

# tq_add_library(<name> [FOLDERS <folder>...] [EXCLUDE <file>...]) builds one
# static library from every source file of the given folders (default: the
# current one), relative to the current folder. EXCLUDE names source files,
# relative to the current folder, that belong to another target; SEPARATE
# names those compiled on their own rather than in a unit (a file with
# definitions of its own, or one that changes with every commit);
# ONE_BY_ONE compiles every file on its own.
function(tq_add_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "ONE_BY_ONE" "" "FOLDERS;EXCLUDE;SEPARATE")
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
  if(TQ_UNITY AND NOT arg_ONE_BY_ONE)
    set(alone "")
    foreach(x IN LISTS arg_SEPARATE)
      get_filename_component(file ${CMAKE_CURRENT_SOURCE_DIR}/${x} ABSOLUTE)
      list(REMOVE_ITEM srcs ${file})
      list(APPEND alone ${file})
    endforeach()
    tq_source_units(units ${name} ${srcs})
    # Inside a unit a source file reads as a header, and a class of the
    # file's own holding a member of a type from its anonymous namespace
    # would be warned about as if a header did so.
    set_source_files_properties(${units} PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
    add_library(${name} STATIC ${units} ${alone})
    tq_set_source_names(${alone})
  else()
    add_library(${name} STATIC ${srcs})
    tq_set_source_names(${srcs})
  endif()
  # The symbol check of the layers reads every library's archive.
  set_property(GLOBAL APPEND PROPERTY TQ_LIBRARIES ${name})
  target_include_directories(${name} PUBLIC ${dirs})
endfunction()

# The test programs of a test folder. Every *_test.cpp of the folder is
# compiled once and goes into one of a few programs that link the given
# libraries; each of their GoogleTest suites is one CTest test named for
# the suite (`ctest -R '^XFile$'`; a single test by the program's
# --gtest_filter). Tests named (by file stem) after PEER
# carry the label "peer" (a real program from Debian on the other side),
# those after ORACLE the label "oracle" (results compared with an outside
# library), those after XVFB the label "xvfb" (a virtual X server of their
# own); a program holds tests of one set of labels only.
#
# By default the tests of each set of labels make one program:
# <folder>_tests, <folder>_peer_tests, <folder>_oracle_tests,
# <folder>_peer_oracle_tests. Tests that need a program of their own kind
# (resources appended, another allocator, the program's own path) are
# named first with tq_test_program(<name> <stem>...): they make
# <folder>_<name>, or <folder>_<name>_<labels> where their labels differ,
# and TQ_PROGRAMS_<name> lists those programs for the folder's further
# settings. TQ_PROGRAM_<stem> names the program of every test.
#
# Every test carries the label of its folder below tests/ ("remote",
# "xplatform/qt"), so that `ctest -L` picks a layer's tests. Tests that
# exercise another layer than the one their folder is named for (the
# daemon's scenarios of the remote-access server) carry that layer's label
# too: tq_test_labels(<label> <stem>...) names them before tq_add_tests,
# by file stem. Their programs stay as they are: the labels go to each test
# by its suite, read from the file (see tq_label_suites).
#
# The folder's support/*.cpp are compiled once, into an object library every
# program of the folder links; USES names lower test folders whose support
# the programs take too (objects, and their folder on the include path, so
# that "support/X.h" finds it). DATA is the folder the programs know as
# TQ_TEST_DATA_DIR (default: the folder's data/).
macro(tq_test_program name)
  set(tq_test_program_${name} ${ARGN})
  list(APPEND tq_test_program_names ${name})
endmacro()

macro(tq_test_labels label)
  foreach(tq_stem IN ITEMS ${ARGN})
    list(APPEND tq_test_labels_${tq_stem} ${label})
    list(APPEND tq_test_labelled ${tq_stem})
  endforeach()
endmacro()

macro(tq_add_tests)
  tq_add_tests_in_folder(${ARGN})
  foreach(tq_name IN LISTS tq_test_program_names)
    unset(tq_test_program_${tq_name})
  endforeach()
  unset(tq_test_program_names)
  foreach(tq_stem IN LISTS tq_test_labelled)
    unset(tq_test_labels_${tq_stem})
  endforeach()
  unset(tq_test_labelled)
endmacro()

# tq_label_suites(<program> <labels> <test file>...): after the program's
# tests are discovered, each of them gets the labels, and each test of a
# suite that one of the files defines those tq_test_labels gave its file
# too. CTest reads the tests' names only when the program has been built,
# so the labels are set by a script that runs after the discovered list;
# they stay out of the discovery's own properties, which are part of the
# program's link step (a new label would link every program again).
function(tq_label_suites program labels)
  set(script "foreach(tq_test IN LISTS ${program}_TESTS)\n  set(tq_labels \"${labels}\")\n")
  foreach(t IN LISTS ARGN)
    get_filename_component(stem ${t} NAME_WE)
    # A suite added to the file later is read again by the next build.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${t})
    file(STRINGS ${t} heads REGEX "^(TYPED_)?TEST(_F|_P)?\\([A-Za-z0-9_]+,")
    set(suites "")
    foreach(head IN LISTS heads)
      string(REGEX REPLACE "^[A-Z_]+\\(([A-Za-z0-9_]+),.*" "\\1" suite "${head}")
      list(APPEND suites ${suite})
    endforeach()
    list(REMOVE_DUPLICATES suites)
    if(NOT suites)
      message(FATAL_ERROR "tq_test_labels: no test suite found in ${t}")
    endif()
    string(JOIN "|" alternatives ${suites})
    # A parameterised test's name starts with its instantiation's prefix.
    string(APPEND script "  if(tq_test MATCHES \"^([^/]+/)?(${alternatives})(/[0-9]+)?$\")\n"
                         "    list(APPEND tq_labels ${tq_test_labels_${stem}})\n  endif()\n")
  endforeach()
  # The run of the whole program (TopowatcherSuites.cmake).
  string(APPEND script "  if(tq_test MATCHES \"[.]whole$\")\n    list(APPEND tq_labels whole)\n  endif()\n")
  # The libraries that keep caches for the life of the process (Qt's font,
  # bus and X client libraries) leak by LeakSanitizer's count: every test
  # runs with the suite's one suppressions file, as scripts/test names it.
  set(leaks "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/lsan_suppressions.txt")
  string(APPEND script "  set_tests_properties(\"\${tq_test}\" PROPERTIES LABELS \"\${tq_labels}\" ENVIRONMENT \"${leaks}\")\nendforeach()\n")
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${program}_labels.cmake)
  file(WRITE ${file} "${script}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()

# tq_claim_suites(<program> <test file>): a CTest test is named for its
# suite, so a suite lives in one program only; a second program defining it
# stops the configuration.
function(tq_claim_suites program file)
  file(STRINGS ${file} heads REGEX "^(TYPED_)?TEST(_F|_P)?\\([A-Za-z0-9_]+,")
  foreach(head IN LISTS heads)
    string(REGEX REPLACE "^[A-Z_]+\\(([A-Za-z0-9_]+),.*" "\\1" suite "${head}")
    get_property(owner GLOBAL PROPERTY tq_suite_${suite})
    if(owner AND NOT owner STREQUAL program)
      message(FATAL_ERROR "test suite ${suite} of ${file} is also in ${owner}: CTest names a test by its suite")
    endif()
    set_property(GLOBAL PROPERTY tq_suite_${suite} ${program})
  endforeach()
endfunction()

# tq_register_suites(<program> <timeout per test> <labels>): each GoogleTest
# suite of the program becomes one CTest test, named for the suite, that runs
# the program filtered to it. The list is written when the program links (see
# TopowatcherSuites.cmake); until then the program's one test says it was not
# built.
function(tq_register_suites program timeout labels)
  set(list ${CMAKE_CURRENT_BINARY_DIR}/${program}_suites.cmake)
  add_custom_command(TARGET ${program} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D PROGRAM=$<TARGET_FILE:${program}> -D OUT=${list}
            -D NAME=${program} -D TIMEOUT=${timeout} "-D LABELS=${labels}"
            -D WORKDIR=${CMAKE_CURRENT_BINARY_DIR}
            -P ${PROJECT_SOURCE_DIR}/cmake/TopowatcherSuites.cmake
    BYPRODUCTS ${list}
    VERBATIM)
  set(include ${CMAKE_CURRENT_BINARY_DIR}/${program}_include.cmake)
  file(WRITE ${include}
    "if(EXISTS [==[${list}]==])\n"
    "  include([==[${list}]==])\n"
    "else()\n"
    "  add_test([==[${program}_NOT_BUILT]==] [==[${program}_NOT_BUILT]==])\n"
    "  set(${program}_TESTS \"\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
endfunction()

function(tq_add_tests_in_folder)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "DATA" "PEER;ORACLE;USES;XVFB")
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp)
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  file(RELATIVE_PATH layer ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT arg_DATA)
    set(arg_DATA ${CMAKE_CURRENT_SOURCE_DIR}/data)
  endif()
  # The bodies of the screen services (alerts, progress, cursor, window):
  # the daemon's, unless the folder's libraries bring the GUI's
  # (TQ_TEST_BODIES set empty before this call).
  if(DEFINED TQ_TEST_BODIES)
    set(bodies ${TQ_TEST_BODIES})
  else()
    set(bodies tq_headless)
  endif()
  set(libraries ${arg_UNPARSED_ARGUMENTS} ${bodies} tq_testsupport GTest::gtest GTest::gmock)
  set(support_targets "")
  set(include_dirs ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(used IN LISTS arg_USES)
    list(APPEND include_dirs ${PROJECT_SOURCE_DIR}/tests/${used})
  endforeach()
  if(support)
    add_library(tests_${folder}_support OBJECT ${support})
    tq_set_source_names(${support})
    target_link_libraries(tests_${folder}_support PUBLIC ${libraries})
    target_include_directories(tests_${folder}_support PRIVATE ${include_dirs})
    target_compile_definitions(tests_${folder}_support PRIVATE
      TQ_TEST_DATA_DIR="${arg_DATA}" TQ_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    list(APPEND support_targets tests_${folder}_support)
  endif()
  foreach(used IN LISTS arg_USES)
    if(TARGET tests_${used}_support)
      list(APPEND support_targets tests_${used}_support)
    endif()
  endforeach()

  # Each test's program and labels.
  set(programs "")
  foreach(t IN LISTS tests)
    get_filename_component(stem ${t} NAME_WE)
    set(labels "")
    if(stem IN_LIST arg_PEER)
      list(APPEND labels peer)
    endif()
    if(stem IN_LIST arg_ORACLE)
      list(APPEND labels oracle)
    endif()
    if(stem IN_LIST arg_XVFB)
      list(APPEND labels xvfb)
    endif()
    string(REPLACE ";" "_" suffix "${labels}")
    set(program "")
    foreach(name IN LISTS tq_test_program_names)
      if(stem IN_LIST tq_test_program_${name})
        set(program "${folder}_${name}")
        if(suffix)
          string(APPEND program "_${suffix}")
        endif()
        list(APPEND programs_of_${name} ${program})
      endif()
    endforeach()
    if(NOT program)
      if(suffix)
        set(program "${folder}_${suffix}_tests")
      else()
        set(program "${folder}_tests")
      endif()
    endif()
    if(NOT program IN_LIST programs)
      list(APPEND programs ${program})
      set(labels_of_${program} "${labels}")
    endif()
    list(APPEND sources_of_${program} ${t})
    tq_claim_suites(${program} ${t})
    set(TQ_PROGRAM_${stem} ${program} PARENT_SCOPE)
  endforeach()
  foreach(name IN LISTS tq_test_program_names)
    foreach(stem IN LISTS tq_test_program_${name})
      if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${stem}.cpp)
        message(FATAL_ERROR "tq_test_program(${name}): no test ${stem}.cpp in ${CMAKE_CURRENT_SOURCE_DIR}")
      endif()
    endforeach()
    set(list ${programs_of_${name}})
    list(REMOVE_DUPLICATES list)
    set(TQ_PROGRAMS_${name} ${list} PARENT_SCOPE)
  endforeach()

  foreach(program IN LISTS programs)
    add_executable(${program} ${sources_of_${program}})
    # A program's tests compile eight files to a unit: most of a test file's
    # compile is the test framework's and the object model's headers and
    # the code they expand to, which a unit then pays for once. So names a
    # test file keeps to itself must not clash with its neighbours'; and the
    # files get no XSOURCE_FILE of their own (a file with its own
    # definitions stays out of the units), so an assertion in a test names
    # the test's path as the compiler gives it.
    set_target_properties(${program} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    # Inside a unit a test file reads as a header, and a test class derived
    # from a fixture the file keeps to itself would be warned about as if a
    # header did so.
    target_compile_options(${program} PRIVATE -Wno-subobject-linkage)
    # g++ 12 sees more of the standard library inlined together in a unit
    # and then warns falsely inside <regex> (a std::function of the
    # compiled expression "may be used uninitialized") where tests use it.
    target_compile_options(${program} PRIVATE -Wno-maybe-uninitialized)
    # The sanitizer gives every global of a test, each assertion's texts
    # included, a guard zone, and the leak check reads all writable data at
    # each program's exit: megabytes, once per test. The code under test
    # keeps its globals guarded; the tests' own are not.
    if(TQ_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${program} PRIVATE --param=asan-globals=0)
    endif()
    # In the sanitized builds the tests' own code is not optimised: most of
    # a test file's compile is generating its long test bodies, which run
    # once, while the code under test keeps -O1.
    if(TQ_SANITIZE OR TQ_TSAN)
      target_compile_options(${program} PRIVATE -O0)
    endif()
    # Nor do they carry the undefined-behaviour checks, which took half of
    # a test file's compile: the code under test keeps them, and the tests'
    # own code keeps AddressSanitizer's.
    if(TQ_SANITIZE)
      target_compile_options(${program} PRIVATE -fno-sanitize=undefined)
    endif()
    target_include_directories(${program} PRIVATE ${include_dirs})
    target_link_libraries(${program} PRIVATE ${support_targets} ${libraries})
    target_compile_definitions(${program} PRIVATE
      TQ_TEST_DATA_DIR="${arg_DATA}"
      TQ_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    # A folder whose tests run whole programs many times may set
    # TQ_TEST_TIMEOUT (seconds) before calling this.
    if(DEFINED TQ_TEST_TIMEOUT)
      set(timeout ${TQ_TEST_TIMEOUT})
    else()
      set(timeout 300)
    endif()
    tq_register_suites(${program} ${timeout} "${labels_of_${program}}")
    set(labelled "")
    foreach(t IN LISTS sources_of_${program})
      get_filename_component(stem ${t} NAME_WE)
      if(DEFINED tq_test_labels_${stem})
        list(APPEND labelled ${t})
      endif()
    endforeach()
    set(labels ${layer} ${labels_of_${program}})
    tq_label_suites(${program} "${labels}" ${labelled})
  endforeach()
  foreach(stem IN LISTS tq_test_labelled)
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${stem}.cpp)
      message(FATAL_ERROR "tq_test_labels: no test ${stem}.cpp in ${CMAKE_CURRENT_SOURCE_DIR}")
    endif()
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
# cannot hold, e.g. "snd%20"); <id> a signed 16-bit number. Text forms,
# chosen by a suffix that is not part of the name: ".strs" (a string list,
# one string per line, UTF-8 stored as Mac Roman), ".longs" (32-bit
# numbers: decimal, 0x hex or 'four' codes; "#" starts a comment), ".text"
# (UTF-8 stored as Mac Roman, line ends as carriage returns), ".wind" (a
# window template, one field a line: bounds, proc, visible, closebox,
# refcon, title; see tools/ResPack.cpp), ".menu" and ".mbar" (a menu and a
# menu bar, source/tcl/UMenuResource.h), ".curs" (a cursor,
# source/tcl/UCursorResource.h), ".dlog", ".ditl", ".cntl", ".alrt" and
# ".tabs" (dialog and control templates, item lists, alert templates and
# tab lists, source/tcl/UDialogResource.h). Names beginning with "." are
# ignored.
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
