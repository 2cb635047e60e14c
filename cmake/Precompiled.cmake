# Precompiled headers per family of targets.
#
# Most of a compile here is spent parsing Qt's, the standard library's and GoogleTest's headers
# (a window's file preprocesses to 160,000 lines). Each family parses them once, in a small owner
# target, and every other target of the family reuses that owner's header.
#
#   core     targets that use Qt Core and not the widgets
#   widgets  targets that use the widgets
#   tests    targets that use the widgets and GoogleTest (its mocks are not used here)
#
# A target's family follows from what it links, so a new target needs nothing: see
# lancamento_precompile_all. GCC takes a precompiled header only when the compile that uses it
# defines every macro the header was built with and has the same code model, hence:
#   - each owner links no more than the least of its family links (its macros are a subset),
#   - every object is compiled as position-independent code (-fPIC), executables' included, so
#     that a static library's objects and an executable's share one header,
#   - -Winvalid-pch: a header that cannot be used is a warning, and a warning fails review.
# Clang (the fuzz build) checks macros more strictly; it builds without them.

include(${CMAKE_CURRENT_LIST_DIR}/Targets.cmake)

option(LANCAMENTO_PCH "Precompile the heavy headers once per family of targets" ON)
if(LANCAMENTO_PCH AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(LANCAMENTO_PCH OFF)
endif()

if(LANCAMENTO_PCH)
  set(CMAKE_POSITION_INDEPENDENT_CODE OFF)
  add_compile_options(-fPIC -Winvalid-pch)
  # Without the sloppiness ccache refuses a compile that uses a precompiled header. Its depend
  # mode takes the headers from the compiler's dependency file instead of running the
  # preprocessor first, which on a cache miss cost almost a second a file.
  if(CCACHE_PROGRAM)
    set(launcher ${CMAKE_COMMAND} -E env
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime CCACHE_DEPEND=1
        ${CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
  endif()
endif()

set(_lancamento_pch_std
  <algorithm> <array> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <functional> <map>
  <memory> <optional> <stdexcept> <string> <utility> <vector>)
set(_lancamento_pch_core ${_lancamento_pch_std}
  <QByteArray> <QDate> <QDateTime> <QDir> <QFile> <QHash> <QList> <QObject> <QPointer>
  <QRegularExpression> <QString> <QStringList> <QVariant>)
set(_lancamento_pch_widgets ${_lancamento_pch_core}
  <QAction> <QApplication> <QComboBox> <QHBoxLayout> <QHeaderView> <QKeyEvent> <QLabel>
  <QLineEdit> <QMenu> <QPainter> <QPushButton> <QScrollBar> <QTableView> <QTimer> <QToolButton>
  <QVBoxLayout> <QWidget>)
# QtTest stays out: its headers read QT_TESTCASE_BUILDDIR, which differs from target to target.
set(_lancamento_pch_tests ${_lancamento_pch_widgets} <gtest/gtest.h>)

# The owners: an empty source each, compiled only to make the family's header.
function(_lancamento_pch_owner family)
  set(source ${CMAKE_BINARY_DIR}/pch/${family}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// The ${family} family's precompiled header.\n")
  add_library(pch_${family} STATIC EXCLUDE_FROM_ALL ${source})
  target_precompile_headers(pch_${family} PRIVATE ${_lancamento_pch_${family}})
  set_target_properties(pch_${family} PROPERTIES AUTOMOC OFF)
endfunction()

if(LANCAMENTO_PCH)
  _lancamento_pch_owner(core)
  target_link_libraries(pch_core PRIVATE Qt6::Core)
  _lancamento_pch_owner(widgets)
  target_link_libraries(pch_widgets PRIVATE Qt6::Widgets)
  find_package(GTest REQUIRED)
  _lancamento_pch_owner(tests)
  target_link_libraries(pch_tests PRIVATE Qt6::Widgets GTest::gtest)
endif()

# The targets whose usage requirements (macros, include folders) reach `target`: what it links,
# and what those publish in turn. A static library's private links ($<LINK_ONLY:...>) carry none.
function(_lancamento_usage_closure target out)
  set(seen "")
  get_target_property(pending ${target} LINK_LIBRARIES)
  if(NOT pending)
    set(pending "")
  endif()
  while(pending)
    list(POP_FRONT pending item)
    if(item MATCHES "^\\$<LINK_ONLY:" OR NOT TARGET ${item} OR item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    get_target_property(aliased ${item} ALIASED_TARGET)
    if(aliased)
      list(APPEND pending ${aliased})
    endif()
    get_target_property(more ${item} INTERFACE_LINK_LIBRARIES)
    if(more)
      list(APPEND pending ${more})
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Gives every C++ target of the tree its family's header. Called once, after every folder.
function(lancamento_precompile_all)
  if(NOT LANCAMENTO_PCH)
    return()
  endif()
  lancamento_targets_in(${CMAKE_SOURCE_DIR} targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$"
       OR target MATCHES "^pch_")
      continue()
    endif()
    _lancamento_usage_closure(${target} used)
    if("Qt6::Widgets" IN_LIST used AND "GTest::gtest" IN_LIST used)
      set(family tests)
    elseif("Qt6::Widgets" IN_LIST used)
      set(family widgets)
    elseif("Qt6::Core" IN_LIST used)
      set(family core)
    else()
      continue()
    endif()
    target_precompile_headers(${target} REUSE_FROM pch_${family})
  endforeach()
endfunction()
