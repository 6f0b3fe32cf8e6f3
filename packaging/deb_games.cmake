# Run by cpack on the staged package tree before the .deb is made.
# Debian keeps the programs of section games in /usr/games; root's PATH has no
# /usr/games, so /usr/bin keeps a link to each. The data is still found:
# /usr/games/../share/tavrin/data is /usr/share/tavrin/data, and the program
# resolves its own path through the link.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
file(MAKE_DIRECTORY "${root}/games")
foreach(program tavrin tavrin-record)
  file(RENAME "${root}/bin/${program}" "${root}/games/${program}")
  file(CREATE_LINK "../games/${program}" "${root}/bin/${program}" SYMBOLIC)
  # cpack's own strip keeps .comment and .note, which Debian drops.
  execute_process(COMMAND "${CPACK_TAVRIN_STRIP}" --remove-section=.comment --remove-section=.note
                          "${root}/games/${program}"
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
file(MAKE_DIRECTORY "${root}/share/lintian/overrides")
file(COPY_FILE "${CPACK_TAVRIN_SOURCE_DIR}/packaging/lintian-overrides"
               "${root}/share/lintian/overrides/tavrin")
