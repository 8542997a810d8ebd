# Language files and the default local.ini: installed to the shared data folder, where the program
# looks when no local.ini stands beside it, and copied next to the program in the build folder so
# that a freshly built meltrix finds them.
# Every language file goes along, so a new one needs no change here.
file(GLOB MELTRIX_LANG_FILES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.lng)
list(PREPEND MELTRIX_LANG_FILES ${CMAKE_CURRENT_LIST_DIR}/local.ini)

foreach(lang_file ${MELTRIX_LANG_FILES})
  get_filename_component(lang_name ${lang_file} NAME)
  configure_file(${lang_file} ${CMAKE_BINARY_DIR}/${lang_name} COPYONLY)
endforeach()

install(FILES ${MELTRIX_LANG_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/meltrix)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/meltrix.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
