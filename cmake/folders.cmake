# lk_check_folders(PARENT FOLDER...): fails the configure step when a named folder has no
# CMakeLists.txt, or when PARENT holds a folder with a CMakeLists.txt that is not named, so that
# adding or removing a folder without saying so in the build never goes unnoticed.
function(lk_check_folders parent)
  set(named ${ARGN})
  foreach(folder IN LISTS named)
    if(NOT EXISTS ${parent}/${folder}/CMakeLists.txt)
      message(FATAL_ERROR "${parent}/${folder}/CMakeLists.txt is missing (the folder is listed in the build)")
    endif()
  endforeach()
  file(GLOB present CONFIGURE_DEPENDS RELATIVE ${parent} ${parent}/*/CMakeLists.txt)
  foreach(file IN LISTS present)
    get_filename_component(folder ${file} DIRECTORY)
    if(NOT folder IN_LIST named)
      message(FATAL_ERROR "${parent}/${folder} has a CMakeLists.txt but is not listed in the build")
    endif()
  endforeach()
endfunction()
