# Document server figures: devices reaching orvanel_server through a relay that delays
# every byte as a distant network would, and many devices listening at once.
add_library(remote_delay_proxy STATIC ${CMAKE_CURRENT_LIST_DIR}/remote_delay_proxy.cpp)
target_link_libraries(remote_delay_proxy PUBLIC Qt6::Core Qt6::Network)

if(TARGET docdb_wire)
    add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/load ${CMAKE_CURRENT_BINARY_DIR}/load)
endif()

if(TARGET docdb_remote AND TARGET orvanel_test_server)
    add_executable(remote_bench ${CMAKE_CURRENT_LIST_DIR}/remote_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/core_app_bench_main.cpp)
    target_include_directories(remote_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../tests)
    target_link_libraries(remote_bench PRIVATE remote_delay_proxy load_protocol docdb_remote orvanel_test_server orders_data
        core_time docdb_postgres benchmark::benchmark Qt6::Core)
endif()

if(TARGET docdb_remote)
    add_executable(remote_engine_bench ${CMAKE_CURRENT_LIST_DIR}/remote_engine_bench.cpp)
    target_link_libraries(remote_engine_bench PRIVATE docdb_remote docdb_cache benchmark::benchmark Qt6::Core)
endif()
