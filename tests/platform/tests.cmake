# The notification tests run their own notification server over GDBus.
if(TARGET platform_tests)
  target_link_libraries(platform_tests PRIVATE PkgConfig::GIO)
endif()
