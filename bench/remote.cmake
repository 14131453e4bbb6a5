# Document server figures: devices reaching orvanel_server through a relay that delays
# every byte as a distant network would, and many devices listening at once.
add_library(remote_delay_proxy STATIC ${CMAKE_CURRENT_LIST_DIR}/remote_delay_proxy.cpp)
target_link_libraries(remote_delay_proxy PUBLIC Qt6::Core Qt6::Network)

if(TARGET docdb_wire)
    add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/load ${CMAKE_CURRENT_BINARY_DIR}/load)
endif()
