# The orders page: one rebuild of its content over the closed sessions of 30 days, and
# opening it over a database of 200,000 sessions.
add_executable(workspace_bench ${CMAKE_CURRENT_LIST_DIR}/workspace_bench.cpp)
target_link_libraries(workspace_bench PRIVATE workspace_domain benchmark::benchmark Qt6::Core)

if(ORVANEL_WITH_UI)
    add_executable(workspace_open_bench ${CMAKE_CURRENT_LIST_DIR}/workspace_open_bench.cpp)
    target_include_directories(workspace_open_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../tests)
    target_link_libraries(workspace_open_bench PRIVATE workspace_presentation orders_data docdb_sqlite kvstore core_time
        benchmark::benchmark Qt6::Core Qt6::Test)
endif()
