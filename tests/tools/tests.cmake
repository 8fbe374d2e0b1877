# The tools' tests run their commands in-process through the tools' own libraries.
if(TARGET tools_tests AND TARGET zodirid_save_tool)
  target_link_libraries(tools_tests PRIVATE zodirid_save_tool)
endif()
