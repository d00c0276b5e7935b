# cmake -DSOURCE=dll -DFOLDER=dir -DCOUNT=n -P make_copies.cmake
file(MAKE_DIRECTORY ${FOLDER})
math(EXPR last "${COUNT} - 1")
foreach(i RANGE ${last})
  string(LENGTH "${i}" digits)
  set(name "${i}")
  while(digits LESS 3)
    set(name "0${name}")
    math(EXPR digits "${digits} + 1")
  endwhile()
  # Upper-case extension: the loader matches it all the same, and the tree's
  # format check looks at the one built copy only.
  configure_file(${SOURCE} ${FOLDER}/package${name}.DLL COPYONLY)
endforeach()
