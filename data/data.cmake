# Compiles the readable sources of data/ into the program's three binary files.
# Each file has its own compiler in tools/; until a compiler exists its file is a
# minimal placeholder so that the program starts.
set(TK_DATA_FILES)
function(tk_data_file out tool src)
  if(TARGET ${tool} AND EXISTS ${CMAKE_SOURCE_DIR}/data/${src})
    add_custom_command(OUTPUT ${TK_DATA_OUT}/${out}
      COMMAND ${tool} ${CMAKE_SOURCE_DIR}/data/${src} ${TK_DATA_OUT}/${out}
      DEPENDS ${tool} ${CMAKE_SOURCE_DIR}/data/${src}
      COMMENT "Compiling data/${src} into ${out}")
  else()
    add_custom_command(OUTPUT ${TK_DATA_OUT}/${out}
      COMMAND ${CMAKE_COMMAND} -E touch ${TK_DATA_OUT}/${out}
      COMMENT "Placeholder ${out}")
  endif()
  set(TK_DATA_FILES ${TK_DATA_FILES} ${TK_DATA_OUT}/${out} PARENT_SCOPE)
endfunction()
tk_data_file(TESSERA2.TDL tk-tdlc designs.txt)
tk_data_file(TESSERA2.API tk-apic forms.txt)
tk_data_file(TESSERA2.HLP tk-hlpc help.txt)
add_custom_target(tk_data ALL DEPENDS ${TK_DATA_FILES})
