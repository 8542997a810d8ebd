# Which folder's code may include which other folder's headers. The layout resource (layout/)
# sits at the bottom with the toolkit layer (platform/) on it, and neither includes anything of
# the program; model/, the table of the logger models, includes nothing either; local/ (language
# and window texts) and clock/ stand on those alone; state/ (what the whole program shares, and
# the message line) stands on platform/ alone. Each of these is a library of its own.
# link/ and data/ include each other and nothing above them: what arrived reaches the chart, the
# table and the files through data/Hooks.h. On them stand files/, output/ (the table, printing,
# PNG), chart/ and analysis/ (which include each other), report/ and settings/, and app/ on all;
# nothing includes app/ but the command-line tool. archive/ stands on files/ and tells nothing
# below it: the core hands it records through data/Hooks.h. audit/ stands on archive/ and is told
# of each action through state/AuditNote.h. compare/ (many recordings at once) stands on
# archive/, files/, analysis/ and report/ and is used by app/ and the command-line tool alone. The list holds the edges of today, so a new
# include between folders, and with it a new cycle, fails the test, and so does an edge the code
# no longer needs. Add one only with a reason.
cmake_minimum_required(VERSION 3.25)

set(ALLOWED
  "platform: layout"
  "layout:"
  "clock: platform local"
  "local: platform layout model"
  "state: platform layout"
  "link: platform layout clock local data model state"
  "data: platform layout clock local link model state"
  "chart: platform layout clock local link data analysis output model state"
  "analysis: platform layout clock local link data chart model state"
  "files: platform layout clock local link data model state"
  "archive: platform local data files model state clock"
  "audit: platform local link data files archive state"
  "output: platform layout clock local link data files model state"
  "settings: platform layout clock local link data chart model state"
  "app: platform layout clock local link data chart analysis files output settings model report state archive audit compare"
  "model:"
  "report: platform clock local link data chart analysis model state"
  "compare: platform clock local data files archive analysis report model state"
  "cli: platform clock local link data files settings app model report archive audit compare state")

set(failures "")
foreach(row ${ALLOWED})
  string(REGEX MATCH "^([a-z]+):" _ "${row}")
  set(folder ${CMAKE_MATCH_1})
  string(REGEX REPLACE "^[a-z]+: *" "" targets "${row}")
  separate_arguments(targets)
  set(used "")
  file(GLOB sources ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.h)
  foreach(source ${sources})
    file(STRINGS ${source} includes REGEX "^#include \"[a-z]+/")
    foreach(line ${includes})
      string(REGEX MATCH "^#include \"([a-z]+)/" _ "${line}")
      set(target ${CMAKE_MATCH_1})
      if(NOT target STREQUAL folder AND NOT target IN_LIST targets AND IS_DIRECTORY ${SOURCE_DIR}/${target})
        list(APPEND failures "${source}: ${folder}/ may not include ${target}/")
      endif()
      list(APPEND used ${target})
    endforeach()
  endforeach()
  # A stale edge would let a cycle back in unnoticed.
  foreach(target ${targets})
    if(NOT target IN_LIST used)
      list(APPEND failures "${folder}/ no longer includes ${target}/: take it off the list")
    endif()
  endforeach()
endforeach()
# The boundary of the core: its files (the core folders, but their files that show a window, and
# the few core files of window folders) take from the toolkit only its core half and the calls
# addressed to a panel (texts of a chart or a table, which the no-windows half refuses like any
# panel call). The window half's own windows (list windows, printing, the chart view, pop-ups of
# its own) stay out of reach, so the command-line tool links none of them.
set(CORE_FOLDERS local clock state link data files archive audit analysis report compare model)
set(CORE_PLATFORM_HEADERS Ui.h Serial.h Signals.h Ini.h AtomicFile.h FileOpen.h Hash.h Translations.h
    Ascii.h PdfDocument.h Background.h Chart.h Table.h)
string(REPLACE "," ";" window_files_of_core "${WINDOW_FILES_OF_CORE}")
string(REPLACE "," ";" core_files_of_window_folders "${CORE_FILES_OF_WINDOW_FOLDERS}")
set(core_sources ${core_files_of_window_folders})
foreach(folder ${CORE_FOLDERS})
  file(GLOB sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.h)
  list(APPEND core_sources ${sources})
endforeach()
if(window_files_of_core)
  list(REMOVE_ITEM core_sources ${window_files_of_core})
endif()
foreach(source ${core_sources})
  file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^#include \"platform/")
  foreach(line ${includes})
    string(REGEX MATCH "^#include \"platform/([A-Za-z]+\\.h)\"" _ "${line}")
    if(NOT CMAKE_MATCH_1 IN_LIST CORE_PLATFORM_HEADERS)
      list(APPEND failures "${source}: the core may not include platform/${CMAKE_MATCH_1} (the window half)")
    endif()
  endforeach()
endforeach()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
