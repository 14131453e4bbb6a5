# Order store figures: a change of one session and the creation of a numbered session.
add_executable(orders_bench ${CMAKE_CURRENT_LIST_DIR}/orders_bench.cpp)
target_include_directories(orders_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../tests)
target_link_libraries(orders_bench PRIVATE orders_data docdb_sqlite core_time benchmark::benchmark Qt6::Core)

# Line actions beside an identity change of the same session document, and display grouping.
add_executable(orders_actions_bench ${CMAKE_CURRENT_LIST_DIR}/orders_actions_bench.cpp)
target_include_directories(orders_actions_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../tests)
target_link_libraries(orders_actions_bench PRIVATE orders_application docdb_sqlite core_time benchmark::benchmark
    Qt6::Core)
# Payments through the controller, and duplicate-number suffixes and conflicts.
add_executable(orders_lifecycle_bench ${CMAKE_CURRENT_LIST_DIR}/orders_lifecycle_bench.cpp)
target_include_directories(orders_lifecycle_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../tests)
target_link_libraries(orders_lifecycle_bench PRIVATE orders_application docdb_sqlite core_time benchmark::benchmark
    Qt6::Core Qt6::Test)
