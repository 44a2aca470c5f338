# What people install: the salvor command beside the plug-in and the common library and,
# on Linux, the Sleuth Kit engine there too, so the plug-in's load of the engine by bare
# name finds it (its RUNPATH is $ORIGIN). Windows keeps everything in bin/, as the build
# does; the scripted engine is a test tool and is not installed. Hosts get the C header
# of the binary interface under include/salvor/.
include(GNUInstallDirs)
if(WIN32)
  set(salvor_install_dir ${CMAKE_INSTALL_BINDIR})
else()
  set(salvor_install_dir ${CMAKE_INSTALL_LIBDIR}/salvor)
endif()
install(TARGETS salvor_cli salvor brcmn
  RUNTIME DESTINATION ${salvor_install_dir}
  LIBRARY DESTINATION ${salvor_install_dir})
# The plain C header a host is written against.
install(FILES ${CMAKE_SOURCE_DIR}/include/salvor/records.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/salvor)
if(TARGET tsk_kqdemo)
  install(TARGETS tsk_kqdemo LIBRARY DESTINATION ${salvor_install_dir})
endif()
# Windows has no Sleuth Kit engine: the portable one is the engine beside the plug-in.
if(WIN32 AND TARGET portable_kqdemo)
  install(TARGETS portable_kqdemo RUNTIME DESTINATION ${salvor_install_dir} LIBRARY DESTINATION ${salvor_install_dir})
endif()
# The Windows folder is copied as it is: its README says how to run it.
if(WIN32)
  install(FILES ${CMAKE_SOURCE_DIR}/host/cli/windows/README.txt DESTINATION .)
endif()
if(NOT WIN32)
  # The command finds the plug-in beside its own resolved path, so a link on PATH works.
  install(CODE "
    set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(MAKE_DIRECTORY \"\${bin}\")
    file(CREATE_LINK \"../${salvor_install_dir}/salvor\" \"\${bin}/salvor\" SYMBOLIC)
    message(STATUS \"Installing: \${bin}/salvor -> ../${salvor_install_dir}/salvor\")")
endif()
