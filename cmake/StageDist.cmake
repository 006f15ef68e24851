# Stages the runtime tree into the program folder. Configuration files that
# the program has already written there are kept (a user's settings survive a
# rebuild); everything else is refreshed.
file(GLOB_RECURSE files RELATIVE ${SRC} ${SRC}/*)
foreach(f IN LISTS files)
  if(f STREQUAL "CMakeLists.txt" OR f MATCHES "\\.keep$")
    continue()
  endif()
  set(dst ${DST}/${f})
  if(f MATCHES "^config/" AND EXISTS ${dst})
    continue()
  endif()
  get_filename_component(dir ${dst} DIRECTORY)
  file(MAKE_DIRECTORY ${dir})
  file(COPY_FILE ${SRC}/${f} ${dst} ONLY_IF_DIFFERENT)
endforeach()
foreach(d config lang res help Tool ImgLib Log)
  file(MAKE_DIRECTORY ${DST}/${d})
endforeach()
