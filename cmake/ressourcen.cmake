# Anschreibmeister.exe as Windows shows it: icon, version resource and
# application manifest, compiled in by windres (ressourcen/).
#
# The icon's source is the drawing ressourcen/anschreibmeister.svg; the build
# renders it with rsvg-convert (librsvg2-bin) to each size Explorer asks for
# and puts them together with icotool (icoutils), the largest as PNG.
enable_language(RC)
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(ICOTOOL icotool REQUIRED)

set(ressourcen ${CMAKE_CURRENT_SOURCE_DIR}/ressourcen)
set(zeichnung ${ressourcen}/anschreibmeister.svg)
set(symbol ${CMAKE_CURRENT_BINARY_DIR}/anschreibmeister.ico)
set(manifest ${ressourcen}/anschreibmeister.manifest)

set(zeichnen)
set(bilder)
foreach(groesse 16 20 24 32 40 48 64 256)
  set(bild ${CMAKE_CURRENT_BINARY_DIR}/symbol-${groesse}.png)
  list(APPEND zeichnen COMMAND ${RSVG_CONVERT} -w ${groesse} -h ${groesse} -o ${bild} ${zeichnung})
  if(groesse EQUAL 256)
    list(APPEND bilder -r ${bild})
  else()
    list(APPEND bilder ${bild})
  endif()
endforeach()
add_custom_command(OUTPUT ${symbol}
  ${zeichnen}
  COMMAND ${ICOTOOL} -c -o ${symbol} ${bilder}
  DEPENDS ${zeichnung}
  COMMENT "Programmsymbol aus ${zeichnung}"
  VERBATIM)

configure_file(${ressourcen}/anschreibmeister.rc.in anschreibmeister.rc @ONLY)
set(rc ${CMAKE_CURRENT_BINARY_DIR}/anschreibmeister.rc)
set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${symbol};${manifest}")
target_sources(anschreibmeister PRIVATE ${rc} ${symbol})

# No link time in the PE header: the same sources give the same .exe.
target_link_options(anschreibmeister PRIVATE -Wl,--no-insert-timestamp)
