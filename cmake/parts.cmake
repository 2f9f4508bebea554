# verif_parts(OUTPUT TEXT NAME FILE [NAME FILE ...]): writes the source
# OUTPUT that holds each FILE in whole, taken by the assembler's .incbin
# (so that a program carries it, without a copy at its side), between the
# symbols part_NAME_begin and part_NAME_end, declared there, followed by
# TEXT; it is made again when a FILE changes.
function(verif_parts output text)
  set(content "// Made by the build: the files that the program carries.\n")
  set(files)
  set(rows ${ARGN})
  while(rows)
    list(POP_FRONT rows name file)
    list(APPEND files ${file})
    string(APPEND content "__asm__(\".section .rodata\\n.balign 16\\n"
      "part_${name}_begin:\\n.incbin \\\"${file}\\\"\\npart_${name}_end:\\n"
      ".previous\");\n"
      "extern \"C\" const char part_${name}_begin[], part_${name}_end[];\n")
  endwhile()
  file(GENERATE OUTPUT ${output} CONTENT "${content}${text}")
  set_source_files_properties(${output} PROPERTIES OBJECT_DEPENDS "${files}")
endfunction()
