# The folder cmake --install makes on Windows, and that CPack zips: the
# program at its top with every DLL it loads beside it (Qt, QCustomPlot and
# the compiler's runtime), Qt's plugins in the folders Qt looks in beside a
# program (the platform, the Vista style, the SVG icon engine and image
# format for the window's icon), and Qt's Chinese texts for the buttons of
# its boxes. Made from the CMake packages alone, so a cross-built Qt without
# windeployqt deploys the same.

# The DLLs of the Qt modules the program and QCustomPlot link.
find_package(Qt6 REQUIRED COMPONENTS PrintSupport)
find_package(QCustomPlotQt6 REQUIRED)
foreach(module Core Gui Widgets SerialPort Svg PrintSupport)
  install(FILES $<TARGET_FILE:Qt6::${module}> DESTINATION .)
endforeach()
install(FILES $<TARGET_FILE:QCustomPlotQt6::QCustomPlotQt6> DESTINATION .)

# Each plugin into its own folder, named as in Qt's plugin tree. The
# offscreen platform lets the program start without a desktop (checks, CI).
foreach(plugin
    platforms:QWindowsIntegrationPlugin
    platforms:QOffscreenIntegrationPlugin
    styles:QWindowsVistaStylePlugin
    iconengines:QSvgIconPlugin
    imageformats:QSvgPlugin
    imageformats:QICOPlugin)
  string(REPLACE ":" ";" plugin ${plugin})
  list(GET plugin 0 folder)
  list(GET plugin 1 target)
  if(NOT TARGET Qt6::${target})
    message(FATAL_ERROR "Qt's plugin ${target} is missing: the Windows folder would be incomplete")
  endif()
  install(FILES $<TARGET_FILE:Qt6::${target}> DESTINATION ${folder})
endforeach()

# Qt's own Chinese texts (the boxes' "确定", the file dialogs).
find_file(ZPV_QTBASE_ZH qtbase_zh_CN.qm
  PATHS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT ZPV_QTBASE_ZH)
  message(FATAL_ERROR "qtbase_zh_CN.qm not found in ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS}")
endif()
install(FILES ${ZPV_QTBASE_ZH} DESTINATION translations)

# Qt finds its plugins and texts from the folder itself, wherever it is unpacked.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/qt.conf "[Paths]\nPrefix = .\nPlugins = .\nTranslations = translations\n")
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/qt.conf DESTINATION .)

# The compiler's runtime: MinGW's C++ library, unwinder and threads, or
# Microsoft's C and C++ runtime.
if(MINGW)
  foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
      message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not know where ${dll} is")
    endif()
    get_filename_component(path "${path}" REALPATH)
    install(FILES ${path} DESTINATION .)
  endforeach()
elseif(MSVC)
  set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION .)
  include(InstallRequiredSystemLibraries)
endif()
