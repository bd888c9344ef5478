# The resource loader's part of the gdi component (LoadBitmapW, LoadIconW,
# LoadImageW, LoadStringW, LoadCursorW). Included from
# platform/gdi/CMakeLists.txt: either before platform_component(gdi ...) and
# ${GDI_RESOURCE_SOURCES} listed there, or after it, when it adds itself.
set(GDI_RESOURCE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/resource.cpp)
if(TARGET platform_gdi)
  target_sources(platform_gdi PRIVATE ${GDI_RESOURCE_SOURCES})
endif()
